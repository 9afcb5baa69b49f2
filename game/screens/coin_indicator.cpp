/*
 * Turns announced balance changes into a floating label and a running number, and soft-coin gains
 * into a flight of bones. Amounts gather in a queue that merely triggers a count: the label and
 * the number come from comparing the record's balance with the number on show. A gain on the soft
 * counter raises AnimateSoftCoins, which BonesToCounterAnimation answers with its bones and, if
 * the blackboard flag is set, the crown. The animations are routines spread over many frames, so
 * they look their objects up again after a wait and skip those that are gone.
 */
#include "game/screens/coin_indicator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/outline.h"
#include "framework/core/easing.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/number_format.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/foundation/game_sparks_client.h"
#include "game/screens/hud_panel_fade.h"

namespace {

// The framework's quartic ease-in, k^4, for any k.
float Quartic(float k) { return Zelvo::Easing::Quartic().EaseIn(k); }

std::string Decimal(int value) { return Zelvo::NumberFormat::ToString(value); }

}  // namespace

// ---- CoinIndicator ----

int CoinIndicator::Saturate(std::int64_t value) {
  // The clamp runs in 64 bits before the cast; cast first, 5,000,000,000 would already have lost
  // its upper bits.
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// Reads the record anew on each call, so a caller that has waited gets the current balance.
// Without a data manager, or for NONE, it is 0.
int CoinIndicator::Balance() const {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return 0;
  switch (coinType) {
    case CoinType::SOFTCOIN: return Saturate(data->GameData().SoftCurrency);
    case CoinType::HARDCOIN: return Saturate(data->GameData().HardCurrency);
    case CoinType::NONE: break;
  }
  return 0;
}

void CoinIndicator::Show(int value) {
  // Kept even when there is no text to write to, because the count steps from this value and ends
  // by comparing it with the target.
  shown_ = value;
  if (engine::Text* t = coinText.Get()) t->text = Decimal(value);
}

// Shows the present balance at once, without a count, and listens for the event of its own
// currency. NONE connects to nothing and leaves the text as it was.
void CoinIndicator::Start() {
  switch (coinType) {
    case CoinType::SOFTCOIN:
      Keep(Zelvo::Connect(UsedEvents::AddSoftCoins, Zelvo::Callback<int>::Bind<&CoinIndicator::AddCoins>(this)));
      Show(Balance());
      _animateSoftCoins = true;
      break;
    case CoinType::HARDCOIN:
      Keep(Zelvo::Connect(UsedEvents::AddHardCoins, Zelvo::Callback<int>::Bind<&CoinIndicator::AddCoins>(this)));
      Show(Balance());
      break;
    case CoinType::NONE: break;
  }
}

// A count cut off midway doesn't reach its own Destroy, so its label would stay under the spawner.
// Walking from the last child keeps the indices right even if a removal shifts the rest.
void CoinIndicator::OnEnable() {
  // Labels an interrupted count left behind.
  if (engine::GameObject* spawner = coinIncrementSpawner.Get())
    for (int i = spawner->transform()->childCount() - 1; i >= 0; --i) engine::Destroy(spawner->transform()->GetChild(i)->gameObject());
}

void CoinIndicator::AddCoins(int coins) {
  // Added in 64 bits, since two large int amounts would overflow before Saturate could limit them.
  _queueCoins = Saturate(static_cast<std::int64_t>(_queueCoins) + coins);
}

// Starts one count for whatever has gathered and empties the queue. The amount isn't handed on, as
// the routine works out the change from the record. Amounts that cancel out, such as +5 and -5 in
// one frame, leave 0 and start nothing.
void CoinIndicator::Update() {
  if (_queueCoins == 0 || !auto_) return;
  StartRoutine(TriggerCoinsIncrement());
  _queueCoins = 0;
}

engine::Routine CoinIndicator::TriggerCoinsIncrement() {
  // The label's style.
  const engine::GameObject* spawner = coinIncrementSpawner.Get();
  const engine::Text* styleText = spawner ? spawner->GetComponent<engine::Text>() : nullptr;
  const engine::Outline* styleOutline = spawner ? spawner->GetComponent<engine::Outline>() : nullptr;
  // Copied by value before the first wait, so the style outlives a spawner destroyed in the
  // meantime.
  engine::Text style = styleText ? *styleText : engine::Text();
  engine::Outline outlineStyle = styleOutline ? *styleOutline : engine::Outline();
  co_await engine::WaitForSeconds{0.3f};

  engine::Ref<engine::GameObject> label;
  engine::Ref<engine::Text> labelText;
  engine::Ref<engine::Outline> labelOutline;
  if (engine::GameObject* parent = coinIncrementSpawner.Get()) {
    engine::GameObject* go = engine::GameObject::Create("CoinIncrement");
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->SetLocalPosition(engine::Vector3::Zero());
    // Invisible until the float loop scales it up, also during the two-second wait for the backend
    // below.
    go->transform()->SetLocalScale(engine::Vector3::Zero());
    label = go;
    labelText = go->AddComponent<engine::Text>();
  }

  // Taken after the wait, so it covers the changes that reached the record by then: 100 on show
  // and 105 in the record give +5. The subtraction is 64-bit because opposite extremes would
  // overflow an int.
  const int difference =
      coinType == CoinType::NONE ? 0 : Saturate(static_cast<std::int64_t>(Balance()) - shown_);
  std::string change;
  if (difference > 0) {
    change = "+" + Decimal(difference);
  } else if (difference < 0) {
    change = Decimal(difference);
  } else {
    // The record has not caught up yet.
    if (Net::GameSparksClient* online = Comp::MainGame::gamesparksManager) online->RefreshPlayerData({});
    // The label stays empty and no bones fly in this case, but the count reads the balance again
    // later and so runs to whatever the refresh brought.
    co_await engine::WaitForSeconds{2};
  }
  if (engine::Text* t = labelText.Get()) {
    t->text = change;
    t->font = style.font;
    t->fontSize = style.fontSize;
    t->alignment = style.alignment;
    engine::Outline* outline = t->gameObject()->AddComponent<engine::Outline>();
    outline->effectDistance = outlineStyle.effectDistance;
    outline->effectColor = outlineStyle.effectColor;
    labelOutline = outline;
  }
  if (engine::GameObject* parent = coinIncrementSpawner.Get()) parent->SetActive(true);
  if (_animateSoftCoins && difference > 0) Zelvo::Raise(UsedEvents::AnimateSoftCoins);

  // The label floats up and fades.
  for (float t = 0; t < 1.2f; t += engine::Time::DeltaTime()) {
    if (engine::GameObject* go = label.Get()) {
      // Grows as (2t)^4: 0.06 at 0.25 s and full size from 0.5 s on, while the label climbs 50
      // units a second.
      const float scale = std::min(std::pow(2 * t, 4.0f), 1.0f);
      go->transform()->SetLocalScale({scale, scale, scale});
      go->transform()->SetLocalPosition(go->transform()->localPosition() +
                                        engine::Vector3{0, 50 * engine::Time::DeltaTime(), 0});
    }
    // The quartic is positive on both sides of its zero, so alpha starts near 0.97, peaks at 1 at
    // 0.5 s and is about 0.88 when the loop ends and the label is destroyed.
    if (engine::Text* text = labelText.Get()) text->color = {1, 1, 1, 1 - Quartic((t - 0.5f) / 1.2f)};
    if (engine::Outline* outline = labelOutline.Get()) outline->effectColor = {0, 0, 0, 1 - Quartic((t - 0.5f) / 1.1f)};
    co_await engine::NextFrame{};
  }
  if (engine::GameObject* go = label.Get()) engine::Destroy(go);

  // The count.
  const int final = Balance();
  const int start = shown_;
  // The target is fixed for this count from here on. The distance is 64-bit because it can be
  // larger than an int holds.
  const std::int64_t distance = std::llabs(static_cast<std::int64_t>(final) - start);
  float t = 0;
  // Single steps are used when they fit into the maximum time. With the defaults 3 / 0.1 = 30, so
  // a distance of 29 is stepped and 30 takes the timed run. The first test also guards the
  // division.
  if (updateTextTime > 0 && countMaxTime / updateTextTime > static_cast<float>(distance)) {
    if (final == start) co_return;
    const int step = final > start ? 1 : -1;
    for (;;) {
      if (shown_ == final) co_return;
      // Restarting from 0 drops the excess frame time, so two steps are at least updateTextTime
      // apart.
      if (t > updateTextTime) {
        t = 0;
        Show(shown_ + step);
      }
      co_await engine::NextFrame{};
      t += engine::Time::DeltaTime();
    }
  }
  float sinceUpdate = 0;
  while (t < countMaxTime) {
    if (sinceUpdate > updateTextTime) {
      const double k = std::min(t / 3.0, 1.0);
      // Interpolated in double, which holds any 32-bit number exactly and can't overflow in the
      // subtraction. From 500 to 1500 at 1.5 s, k is 0.5 and 1000 is shown.
      Show(static_cast<int>(std::trunc(start + (static_cast<double>(final) - start) * k)));
      sinceUpdate = 0;
    }
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
    sinceUpdate += engine::Time::DeltaTime();
  }
  // The last update inside the loop usually falls short of the end, so the exact balance is set
  // here.
  Show(final);
}

// ---- BonesToCounterAnimation ----

namespace {

void PlaySound(const Zelvo::Sound::AudioClipWrapperPtr& clip) {
  if (Zelvo::Sound::SoundManager* sound = Comp::MainGame::soundManager; sound && clip) sound->PlayFX(clip, false);
}

void SetCounterFade(const engine::Ref<engine::GameObject>& counter, bool enabled) {
  if (engine::GameObject* go = counter.Get())
    if (HUD_PanelFade* fade = go->GetComponent<HUD_PanelFade>()) fade->SetEnabled(enabled);
}

}  // namespace

void BonesToCounterAnimation::Awake() {
  Keep(Zelvo::Connect(UsedEvents::AnimateSoftCoins,
                      Zelvo::Callback<>::Bind<&BonesToCounterAnimation::StartAnimation>(this)));
}

void BonesToCounterAnimation::StartAnimation() { StartRoutine(Animate()); }

// Timed by frames and not by the animator, so the images are hidden again even without one. The
// counter's fade is switched off for the flight and must be switched on again before the routine
// ends.
engine::Routine BonesToCounterAnimation::Animate() {
  ++flights_;
  SetCounterFade(boneCounter, false);
  for (const auto& bone : bones)
    if (engine::GameObject* go = bone.Get()) go->SetActive(true);
  if (engine::Animator* a = animator.Get()) {
    a->SetEnabled(true);
    a->Rebind();
    a->SetTrigger("Animate");
  }
  PlaySound(bonesSound);
  for (float t = 0; t <= 2; t += engine::Time::DeltaTime()) co_await engine::NextFrame{};
  for (const auto& bone : bones)
    if (engine::GameObject* go = bone.Get()) go->SetActive(false);
  if (engine::Animator* a = animator.Get()) a->SetEnabled(false);
  SetCounterFade(boneCounter, true);
  if (Zelvo::Game::Blackboard().GetVariable<bool>(BlackBoardVariables::MatchFirstPlace, true))
    StartRoutine(AnimateCrown(0.5f, 0.9f));
}

engine::Routine BonesToCounterAnimation::AnimateCrown(float minScale, float maxScale) {
  ++crowns_;
  // Cleared before the first wait, so a flight that ends while this crown is still moving doesn't
  // start another.
  Zelvo::Game::Blackboard().SetVariable(BlackBoardVariables::MatchFirstPlace, false, true);
  if (engine::GameObject* go = crown.Get()) go->SetActive(true);
  // Animate switched the shared animator off just before starting the crown.
  if (engine::Animator* a = animator.Get()) a->SetEnabled(true);
  for (float t = 0; t <= 0.5f; t += engine::Time::DeltaTime()) co_await engine::NextFrame{};
  if (engine::Animator* a = animator.Get()) a->SetTrigger("CrownAnimate");
  PlaySound(crownSound);
  for (float t = 0; t <= 0.7f; t += engine::Time::DeltaTime()) co_await engine::NextFrame{};
  if (engine::GameObject* go = crown.Get()) go->SetActive(false);
  if (engine::Animator* a = animator.Get()) a->SetEnabled(false);

  engine::GameObject* gift = present.Get();
  if (!gift) co_return;
  // Remembered before shrinking, because the bounce ends near maxScale and not at the button's own
  // size.
  const engine::Vector3 scale = gift->transform()->localScale();
  gift->transform()->SetLocalScale({minScale, minScale, scale.z});
  if (enableGiftButton)
    enableGiftButton();
  else
    engine::Log::Info("BonesToCounterAnimation: the crown landed; the gift button would be enabled here");
  const Zelvo::Easing::Back back;
  for (float t = 0; t < 0.5f; t += engine::Time::DeltaTime()) {
    if ((gift = present.Get())) {
      // Doubling t maps the half second to 0..1. The back easing overshoots maxScale before
      // settling, and the max keeps the size from dropping below minScale.
      const float s = std::max(minScale, minScale + back.EaseOut(2 * t) * (maxScale - minScale));
      gift->transform()->SetLocalScale({s, s, scale.z});
    }
    co_await engine::NextFrame{};
  }
  if ((gift = present.Get())) gift->transform()->SetLocalScale(scale);
}
