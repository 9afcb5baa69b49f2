#pragma once
// Test support for the feels minigames: a signed-in record with the
// backend's clock known and dog 0 selected, and a stage with the host, the
// gain popup's template and the feedback panel.

#include <gtest/gtest.h>

#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/ui/tree.h"
#include "game/care/feels/feels_panel.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/feels/gain_feel.h"
#include "game/online/testing/online_test_support.h"

namespace CareTesting {

class FeelsFixture : public Net::testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    SignInByDevice();
    SetServerTime(1'700'000'000'000);
    Forget();
    Record().SelectedDog = 0;
  }
  void TearDown() override {
    if (stage_) engine::World::Get().Destroy(stage_);
    Frame();
    ScriptedFixture::TearDown();
  }
  // The stage on the scene's main camera, made when the scene has none.
  void OpenStage() {
    stage_ = engine::GameObject::Create("Stage");
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
      engine::GameObject* made = engine::tree::Child(stage_, "Main Camera");
      made->SetTag("MainCamera");
      camera = made->AddComponent<engine::Camera>();
    }
    host_ = stage_->AddComponent<FeelsStageHost>();
    host_->cameraObject = camera->gameObject();
    popup_ = Gain_Feel::MakeTemplate(stage_->transform());
    panel_ = FeelsPanelMinigameFeedback::Make(stage_, PanelOf<FeelsStagePanel>());
  }
  // A minigame on the stage, the host's only one.
  template <class T>
  T* Add(engine::Vector3 change, float wait) {
    T* m = stage_->AddComponent<T>();
    m->feelsIndicatorPrefab = popup_;
    m->feedbackPanel = panel_;
    m->feelsModificationValues = change;
    m->timeWaitOnFinish = wait;
    host_->feelsMinigames = {m};
    return m;
  }
  // Answers every waiting request with a plain success, oldest first.
  void AnswerAllOk() {
    while (!transport_->pending.empty()) AnswerOk();
  }
  // Frames until the host hears the end, at most limit seconds; the seconds.
  float UntilEnded(float limit) {
    float t = 0;
    while (host_->Running() && t < limit) {
      Frame();
      t += 1.0f / 30.0f;
    }
    return t;
  }

  engine::GameObject* stage_ = nullptr;
  FeelsStageHost* host_ = nullptr;
  engine::GameObject* popup_ = nullptr;
  FeelsPanelMinigameFeedback* panel_ = nullptr;
};

}  // namespace CareTesting
