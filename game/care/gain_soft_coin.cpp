/*
 * Shows a rising "+N" and asks the backend for that many bones as it leaves. Start plays the
 * entry, Update counts the life down and starts Exit, and Exit pays and then destroys the object.
 * Being disabled early pays as well, so a popup cut short still asks for its bones. Both ways meet
 * in Pay, where _paid lets just one request through. The counter is told only once the backend has
 * granted.
 */
#include "game/care/gain_soft_coin.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"

engine::GameObject* Gain_SoftCoin::MakeTemplate(engine::Transform* parent) {
  engine::GameObject* root = engine::GameObject::Create("Gain_SoftCoin");
  root->SetActive(false);
  if (parent) root->transform()->SetParent(parent, false);
  root->AddComponent<engine::CanvasGroup>();
  engine::GameObject* footprint = engine::GameObject::Create("Footprint");
  footprint->transform()->SetParent(root->transform(), false);
  footprint->AddComponent<engine::Text>()->text = "+1";
  // Added after the canvas group and the footprint, both of which its Awake looks up.
  root->AddComponent<Gain_SoftCoin>();
  return root;
}

void Gain_SoftCoin::Awake() {
  canvas = gameObject()->GetComponent<engine::CanvasGroup>();
  footprintTransform = transform()->Find("Footprint");
  if (engine::Transform* footprint = footprintTransform.Get())
    valueText = footprint->gameObject()->GetComponentInChildren<engine::Text>(true);
  if (!footprintTransform.Get()) engine::Log::Warning("Gain_SoftCoin: no 'Footprint' child; the popup neither moves nor scales");
}

void Gain_SoftCoin::SetValue(int value) {
  // Kept even when there is no text to show it. Pay reads it at the moment of payment, so a later
  // call changes the label but not the grant.
  _coinsValue = value;
  if (engine::Text* text = valueText.Get()) text->text = "+" + std::to_string(value);
}

// The list holds plain pointers, so a destroyed popup must leave it. One that never started is not
// in it, and erasing does nothing.
void Gain_SoftCoin::OnDestroy() { std::erase(shown_, this); }

void Gain_SoftCoin::Start() {
  // From here on a disable pays; a copy switched off before its Start asks for nothing.
  _started = true;
  shown_.push_back(this);
  _isAlive = true;
  if (fadeEntry) {
    if (engine::CanvasGroup* group = canvas.Get()) group->SetAlpha(0);
    StartRoutine(EntryFade());
  }
  if (bounceEntry) {
    if (engine::Transform* footprint = footprintTransform.Get()) footprint->SetLocalScale(engine::Vector3::Zero());
    StartRoutine(EntryBounce());
  }
  if (Zelvo::Sound::SoundManager* sounds = Comp::MainGame::soundManager; sounds && sound) sounds->PlayFX(sound, false);
}

void Gain_SoftCoin::OnEnable() {
  // Paid already (disabled before its exit ended): it has nothing more to show.
  if (_paid) engine::World::Get().Destroy(gameObject());
}

void Gain_SoftCoin::OnDisable() {
  if (_started) Pay("disabled before its exit ended");
}

void Gain_SoftCoin::Update() {
  const float dt = engine::Time::DeltaTime();
  lifeTime -= dt;
  // lifeTime stays below zero afterwards, so clearing _isAlive is what keeps Exit from being
  // started again on the next frame. The countdown includes the entry: keep timeEntry shorter than
  // lifeTime, or entry and exit write the same alpha and scale.
  if (lifeTime < 0 && _isAlive) {
    _isAlive = false;
    StartRoutine(Exit());
  }
  // Runs through entry, life and exit alike, so the rise does not stop while the popup fades.
  if (engine::Transform* footprint = footprintTransform.Get())
    footprint->SetPosition(footprint->position() + engine::Vector3::Up() * (dt * movementSpeed));
}

engine::Routine Gain_SoftCoin::EntryFade() {
  float t = 0;
  while (t < timeEntry) {
    t += engine::Time::DeltaTime();
    if (engine::CanvasGroup* group = canvas.Get()) group->SetAlpha(engine::Lerp(0, 1, t / timeEntry));
    co_await engine::NextFrame{};
  }
}

// Separate from the fade, so either flag can be off without affecting the other.
engine::Routine Gain_SoftCoin::EntryBounce() {
  float t = 0;
  while (t < timeEntry) {
    t += engine::Time::DeltaTime();
    if (engine::Transform* footprint = footprintTransform.Get())
      footprint->SetLocalScale(engine::Vector3::One() * bounceAnimation.Evaluate(engine::Clamp01(t / timeEntry)));
    co_await engine::NextFrame{};
  }
}

engine::Routine Gain_SoftCoin::Exit() {
  float t = 0;
  while (t < timeExit) {
    t += engine::Time::DeltaTime();
    // Halfway through, alpha is 0.5 and the scale 1.1.
    const float f = engine::Clamp01(t / timeExit);
    if (engine::CanvasGroup* group = canvas.Get()) group->SetAlpha(engine::Lerp(1, 0, f));
    if (engine::Transform* footprint = footprintTransform.Get())
      footprint->SetLocalScale(engine::Vector3::One() * engine::Lerp(1, 1.2f, f));
    co_await engine::NextFrame{};
  }
  // Paid before the destruction, so an OnDisable that follows finds _paid set and asks for nothing
  // more.
  Pay("its exit ended");
  engine::World::Get().Destroy(gameObject());
}

void Gain_SoftCoin::Pay(const char* when) {
  if (_paid) return;
  // Set before the backend is called, so a second call during the request returns at once. It also
  // stays set when there is no backend: the grant is not tried again.
  _paid = true;
  _isAlive = false;
  const int bones = _coinsValue;
  // Null both when there is no manager and when it is of another type; either way the bones are
  // only logged.
  auto* backend = dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager);
  if (!backend) {
    engine::Log::Warning("Gain_SoftCoin: no backend; " + std::to_string(bones) + " bone(s) not granted (" + when + ")");
    return;
  }
  engine::Log::Info("Gain_SoftCoin: " + std::to_string(bones) + " bone(s) asked of the backend (" + when + ")");
  // The popup is gone when the answer comes: the answer needs nothing of it.
  backend->Grant_SoftCoins(bones, Zelvo::Callback<bool>([bones, expected = refusalExpected](bool granted) {
    if (!granted) {
      const std::string line =
          "Gain_SoftCoin: the backend refused the grant of " + std::to_string(bones) + " bone(s); nothing is added";
      // Changes only the log level; the refusal is announced in both cases.
      if (expected) {
        engine::Log::Info(line + ", as expected");
      } else {
        engine::Log::Warning(line);
      }
      // The home screen says it; the counter never hears of these bones.
      Zelvo::Notifications<int>::Invoke(UsedEvents::CareGrantRefused, bones);
      return;
    }
    Zelvo::Notifications<int>::Invoke(UsedEvents::AddSoftCoins, bones);
  }));
  // Outside the grant's callback, so it is requested whether the grant is accepted or refused.
  backend->RefreshPlayerData({});
}
