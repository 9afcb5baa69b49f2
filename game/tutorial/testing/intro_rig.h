#pragma once
// The intro against the backend in this process (BackendRig) with the scene
// "Tutorial_Intro" built.

#include "game/tutorial/testing/backend_rig.h"
#include "game/tutorial/tutorial_intro_scene.h"

namespace TutorialTesting {

class IntroRig : public BackendRig {
 protected:
  void SetUp() override {
    BackendRig::SetUp();
    if (HasFatalFailure()) return;
    intro_ = BuildTutorialIntro(breeds_);
    Frame();
  }

  // Taps the named control as soon as a person could, tapping the screen to
  // hurry the prompt; false when it never becomes reachable.
  bool Tap(std::string_view control, int frames = 150) {
    for (int i = 0; i < frames; ++i) {
      if (engine::UiDriver::Click(control)) {
        Frame();
        return true;
      }
      intro_->OnTouch(nullptr);
      Frame();
    }
    return false;
  }
  engine::InputField* Field(std::string_view name) { return engine::UiDriver::Find<engine::InputField>(name); }
  // Types a name into the field over what it holds, then confirms it.
  bool Name(std::string_view field, std::string_view name, std::string_view confirm) {
    for (int i = 0; i < 150 && !engine::UiDriver::IsReachable(Field(field)); ++i) {
      intro_->OnTouch(nullptr);
      Frame();
    }
    return engine::UiDriver::Clear(Field(field)) && engine::UiDriver::Type(Field(field), name) && Tap(confirm);
  }
  bool Shown(std::string_view path) {
    const engine::GameObject* canvas = intro_->gameObject()->transform()->parent()->gameObject();
    return engine::UiDriver::IsShown(engine::tree::Find(canvas, path));
  }
  std::string TextOf(std::string_view path) {
    const engine::GameObject* canvas = intro_->gameObject()->transform()->parent()->gameObject();
    const auto* text = engine::tree::Find<engine::Text>(canvas, path);
    return text ? text->text : std::string("<none>");
  }
  std::string English(std::string_view id) { return l10n_->GetMessage(id).value_or("<missing>"); }
  // Picks the yard's dog of that breed, as a tap on it.
  Tutorial_PickableDog* PickDog(int id) {
    for (auto& dog : intro_->dogs)
      if (dog && dog->dogInfo.id == id) {
        dog->OnMouseDown(engine::PointerEventData{});
        Frame();
        return dog.Get();
      }
    return nullptr;
  }
  // From the first screen to the fifth: the dog picked, adopted as a girl
  // and named, the player named.
  void UpToConfirmation(int dog, std::string_view dogName, std::string_view playerName) {
    ASSERT_TRUE(Tap("LookAroundButton"));
    ASSERT_TRUE(PickDog(dog));
    ASSERT_TRUE(Tap("AdoptButton"));
    ASSERT_TRUE(Tap("GirlButton"));
    ASSERT_TRUE(Name("DogNameInput", dogName, "DogNameConfirm"));
    ASSERT_TRUE(Name("PlayerNameInput", playerName, "PlayerNameConfirm"));
  }

  Tutorial_Intro* intro_ = nullptr;
};

}  // namespace TutorialTesting
