/*
 * Turns three feeling values into visible levels, a state text with a colour, and a celebration.
 * SetInitValues comes first, because it stores whether the dog was happy before; SetNewValues then
 * opens the panel and reads the selected dog's feelings itself. From there control runs through
 * callbacks: love, joy and discipline each finish their fade before the next one starts, and
 * FeelingBarSequenceEnded closes the chain. The routines hold Refs and look them up again on each
 * frame, since an object can go away while they wait. DisableFeedback moves the panel away, and
 * the next PrintState puts it back.
 */
#include "game/care/feels/feels_panel.h"

#include <cmath>

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/render/particles.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/care/feels/feel_minigame.h"
#include "game/care/feels/feels_minigame_host.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"

// ---- FeelingIndicator ----

int FeelingIndicator::LevelOf(int value) {
  // The clamp keeps the result a valid index into allLevels: 250 becomes 100, then 4 + 4 = 8.
  // Dividing as double matters, because integer division would drop the fraction before lround
  // sees it.
  const int clamped = value < -100 ? -100 : value > 100 ? 100 : value;
  return static_cast<int>(std::lround(static_cast<double>(clamped) / 25.0)) + 4;
}

// Reads each level's own active flag, so the answer does not depend on whether the panel above is
// shown.
int FeelingIndicator::ShownLevel() const {
  for (int i = 0; i < 9; ++i)
    if (engine::GameObject* level = allLevels[i].Get(); level && level->activeSelf()) return i;
  return -1;
}

// Switches at once, without a fade, and touches only the active flags. It therefore relies on
// ChangeLevel leaving a hidden level at full scale.
void FeelingIndicator::SetFeelingLevel(int value) {
  const int shown = LevelOf(value);
  for (int i = 0; i < 9; ++i)
    if (engine::GameObject* level = allLevels[i].Get()) level->SetActive(i == shown);
}

// Both levels are worked out here, before the routine begins, so the fade keeps the pair it was
// given. A value that maps to the level already shown still plays the whole fade and still calls
// back.
void FeelingIndicator::ChangeLevelTo(int value, Zelvo::Callback<> callback) {
  StartRoutine(ChangeLevel(ShownLevel(), LevelOf(value), std::move(callback)));
}

void FeelingIndicator::SetFadeCurves(engine::AnimationCurve fadeIn, engine::AnimationCurve fadeOut) {
  _fadeInCurve = std::move(fadeIn);
  _fadeOutCurve = std::move(fadeOut);
}

// Runs for at least 0.2 + 0.5 = 0.7 seconds, and the callback comes at the very end, so callers
// can chain one indicator after another.
engine::Routine FeelingIndicator::ChangeLevel(int previous, int next, Zelvo::Callback<> callback) {
  // With no level shown, previous is -1 and the Ref stays empty. The fade-out time then passes
  // with nothing to shrink, which keeps the timing the same.
  engine::Ref<engine::GameObject> before = previous >= 0 ? allLevels[previous] : engine::Ref<engine::GameObject>();
  engine::Ref<engine::GameObject> after = allLevels[next];
  for (float t = 0; t < kFadeOutSeconds;) {
    // Time is added before the curve is read, so the last pass reaches the end of the curve. With
    // frames of 0.15 s, t / 0.2 gives 0.75 and then 1.5, which the clamp turns into 1.
    t += engine::Time::DeltaTime();
    if (engine::GameObject* o = before.Get())
      o->transform()->SetLocalScale(engine::Vector3::One() * _fadeOutCurve.Evaluate(engine::Clamp01(t / kFadeOutSeconds)));
    co_await engine::NextFrame{};
  }
  // The scale goes back to one after hiding; otherwise the level would still be shrunk when
  // SetFeelingLevel next activates it.
  if (engine::GameObject* o = before.Get()) {
    o->SetActive(false);
    o->transform()->SetLocalScale(engine::Vector3::One());
  }
  // The scale is set to zero before the level is activated, so it cannot appear at full size for a
  // moment before it grows.
  if (engine::GameObject* o = after.Get()) {
    o->transform()->SetLocalScale(engine::Vector3::Zero());
    o->SetActive(true);
  }
  for (float t = 0; t < kFadeInSeconds;) {
    t += engine::Time::DeltaTime();
    if (engine::GameObject* o = after.Get())
      o->transform()->SetLocalScale(engine::Vector3::One() * _fadeInCurve.Evaluate(engine::Clamp01(t / kFadeInSeconds)));
    co_await engine::NextFrame{};
  }
  // The level rests at the curve's end value, so a fade-in curve that does not end at 1 leaves it
  // at another size.
  if (engine::GameObject* o = after.Get()) o->transform()->SetLocalScale(engine::Vector3::One() * _fadeInCurve.Evaluate(1));
  if (callback) callback();
}

FeelingIndicator* FeelingIndicator::Make(engine::GameObject* parent, std::string_view name) {
  engine::GameObject* root = engine::tree::Child(parent, name);
  auto* indicator = root->AddComponent<FeelingIndicator>();
  // The loop index ties name and place together: "Level3" must sit at index 3, as LevelOf's result
  // is used directly as the index. Until SetFeelingLevel or ChangeLevelTo runs, nothing is shown.
  for (int i = 0; i < 9; ++i) {
    engine::GameObject* level = engine::tree::Child(root, "Level" + std::to_string(i));
    level->SetActive(false);
    indicator->allLevels[i] = level;
  }
  return indicator;
}

// ---- FeelsPanelMinigameFeedback ----

namespace {

int Truncated(float v) { return static_cast<int>(v); }

// SAD2 and NAUGHTY2 share the text of their first forms. The return after the switch covers a
// value that matches no case.
const char* TextIdOf(DogFeelings::FeelingStates state) {
  switch (state) {
    case DogFeelings::FeelingStates::HAPPY: return "STATE_HAPPY";
    case DogFeelings::FeelingStates::LAZY: return "STATE_LAZY";
    case DogFeelings::FeelingStates::ANXIOUS: return "STATE_ANXIOUS";
    case DogFeelings::FeelingStates::OVEREXCITED: return "STATE_OVEREXCITED";
    case DogFeelings::FeelingStates::SAD:
    case DogFeelings::FeelingStates::SAD2: return "STATE_SAD";
    case DogFeelings::FeelingStates::FRIGHTENED: return "STATE_FRIGHTENED";
    case DogFeelings::FeelingStates::NAUGHTY:
    case DogFeelings::FeelingStates::NAUGHTY2: return "STATE_NAUGHTY";
  }
  return "STATE_HAPPY";
}

}  // namespace

FeelsPanelMinigameFeedback::StateLine FeelsPanelMinigameFeedback::StateLineOf(engine::Vector3 values) {
  const DogFeelings::FeelingStates state = DogFeelings::GetCurrentFeeling(values);
  constexpr engine::Color kGreen{0, 1, 0, 1};
  constexpr engine::Color kOrange{1, 0.64f, 0, 1};
  constexpr engine::Color kRed{1, 0, 0, 1};
  StateLine line{TextIdOf(state), state == DogFeelings::FeelingStates::HAPPY ? kGreen : kOrange};
  // Runs after the state colour is chosen, so one extreme feeling overrides green as well as
  // orange. Since values are truncated first, 75.9 counts as 75 and stays inside, while 76 turns
  // the line red.
  for (float v : {values.x, values.y, values.z})
    if (Truncated(v) < -75 || Truncated(v) > 75) line.color = kRed;
  return line;
}

// The target hangs under parent, not under the panel, so it stays in place while the panel flies
// to it. Its scale of 0.2 is the size the panel shrinks to.
FeelsPanelMinigameFeedback* FeelsPanelMinigameFeedback::Make(engine::GameObject* parent, const PanelMaker& makePanel) {
  engine::GameObject* panel = engine::tree::Panel(parent, "FeelsFeedback");
  if (makePanel) makePanel(panel);
  FeelingIndicator* love = FeelingIndicator::Make(panel, "Love");
  FeelingIndicator* joy = FeelingIndicator::Make(panel, "Joy");
  FeelingIndicator* discipline = FeelingIndicator::Make(panel, "Discipline");
  engine::Text* state = engine::tree::Label(panel, "State", "HAPPY");
  engine::GameObject* particles = engine::tree::Child(panel, "Celebration");
  particles->SetActive(false);
  engine::GameObject* target = engine::tree::Child(parent, "FeelsFeedbackTarget");
  target->transform()->SetLocalScale(engine::Vector3::One() * 0.2f);
  auto* feedback = panel->AddComponent<FeelsPanelMinigameFeedback>();
  feedback->loveIndicator = love;
  feedback->joyIndicator = joy;
  feedback->disciplineIndicator = discipline;
  feedback->feelState = state;
  feedback->celebrationParticles = particles;
  feedback->targetFadeOutTransform = target->transform();
  return feedback;
}

// Stores the resting place and scale that PrintState restores after a flight, and gives the
// panel's two curves to the indicators in place of their own.
void FeelsPanelMinigameFeedback::Awake() {
  _panel = gameObject()->GetComponent<PanelFade>();
  for (FeelingIndicator* i : {loveIndicator.Get(), joyIndicator.Get(), disciplineIndicator.Get()})
    if (i) i->SetFadeCurves(fadeInCurve, fadeOutCurve);
  _originalPosition = transform()->position();
  _originalScale = transform()->localScale();
}

PanelFade* FeelsPanelMinigameFeedback::Panel() {
  if (!_panel.Get()) _panel = gameObject()->GetComponent<PanelFade>();
  return _panel.Get();
}

// Sets up one round. _wasHappy is the state the win is later compared with, and the particles are
// switched off so that a new celebration can switch them on again.
void FeelsPanelMinigameFeedback::SetInitValues(engine::Vector3 values) {
  if (FeelingIndicator* i = loveIndicator.Get()) i->SetFeelingLevel(Truncated(values.x));
  if (FeelingIndicator* i = joyIndicator.Get()) i->SetFeelingLevel(Truncated(values.y));
  if (FeelingIndicator* i = disciplineIndicator.Get()) i->SetFeelingLevel(Truncated(values.z));
  PrintState(values);
  _wasHappy = DogFeelings::IsHappy(values);
  _celebrated = false;
  if (engine::GameObject* particles = celebrationParticles.Get()) particles->SetActive(false);
}

void FeelsPanelMinigameFeedback::SetNewValues() {
  PanelFade* panel = Panel();
  if (!panel) {
    engine::Log::Warning("FeelsPanelMinigameFeedback: no panel fade; the indicators move without it");
    OnPanelShown();
    return;
  }
  // The callback may come after the panel is gone, so it holds a Ref and checks it instead of
  // capturing this.
  engine::Ref<FeelsPanelMinigameFeedback> self(this);
  panel->Enable([self] {
    if (FeelsPanelMinigameFeedback* me = self.Get()) me->OnPanelShown();
  });
}

// Takes one snapshot of the feelings for all three indicators. The steps are built from last to
// first because each lambda captures the one that follows it. A missing indicator passes straight
// on to the next step, so the chain still reaches its end; if the panel itself is gone, the chain
// stops.
void FeelsPanelMinigameFeedback::OnPanelShown() {
  const engine::Vector3 now = FeelMinigame::SelectedDogFeelings();
  _isHappy = DogFeelings::IsHappy(now);
  engine::Ref<FeelsPanelMinigameFeedback> self(this);
  auto last = [self] {
    if (FeelsPanelMinigameFeedback* me = self.Get()) me->FeelingBarSequenceEnded();
  };
  auto discipline = [self, now, last] {
    FeelsPanelMinigameFeedback* me = self.Get();
    if (!me) return;
    if (FeelingIndicator* i = me->disciplineIndicator.Get()) i->ChangeLevelTo(Truncated(now.z), last);
    else last();
  };
  auto joy = [self, now, discipline] {
    FeelsPanelMinigameFeedback* me = self.Get();
    if (!me) return;
    if (FeelingIndicator* i = me->joyIndicator.Get()) i->ChangeLevelTo(Truncated(now.y), discipline);
    else discipline();
  };
  if (FeelingIndicator* i = loveIndicator.Get()) i->ChangeLevelTo(Truncated(now.x), joy);
  else joy();
}

void FeelsPanelMinigameFeedback::PrintState(engine::Vector3 values) {
  const StateLine line = StateLineOf(values);
  if (engine::Text* label = feelState.Get()) {
    const Zelvo::I18n::LocalizationManager* i18n = Comp::MainGame::i18nManager;
    label->text = i18n ? i18n->GetMessage(std::string_view(line.textId), "HAPPY") : std::string("HAPPY");
    label->color = line.color;
  }
  // Undoes the move made by DisableFeedbackR. A zero scale is taken to mean that Awake has not
  // stored one yet, and applying it would shrink the panel to nothing.
  if (_originalScale != engine::Vector3::Zero()) {
    transform()->SetPosition(_originalPosition);
    transform()->SetLocalScale(_originalScale);
  }
}

void FeelsPanelMinigameFeedback::FeelingBarSequenceEnded() {
  const engine::Vector3 now = FeelMinigame::SelectedDogFeelings();
  PrintState(now);
  // Only a change from not happy to happy celebrates; a dog that was happy already just gets the
  // new label.
  if (_wasHappy || !_isHappy) return;
  _celebrated = true;
  StartRoutine(BounceLabel());
  if (engine::GameObject* particles = celebrationParticles.Get()) particles->SetActive(true);
  if (FeelsMinigameHost* h = host.Get()) h->PlayCelebrationJingle();
  if (Zelvo::Sound::SoundManager* sounds = Comp::MainGame::soundManager; sounds && publicScreaming)
    sounds->PlayFX(publicScreaming, false);
  Zelvo::Raise(UsedEvents::FeelsCelebration);
}

void FeelsPanelMinigameFeedback::DisableFeedback() {
  StartRoutine(DisableFeedbackR());
  // Stops the particle systems but leaves their object active; SetInitValues switches it off for
  // the next round.
  if (engine::GameObject* particles = celebrationParticles.Get())
    for (engine::ParticleSystem* p : particles->GetComponentsInChildren<engine::ParticleSystem>(true)) p->Stop(false);
}

engine::Routine FeelsPanelMinigameFeedback::BounceLabel() {
  engine::Ref<engine::Text> label = feelState;
  constexpr float kSeconds = 0.4f;
  for (float t = 0; t < kSeconds;) {
    t += engine::Time::DeltaTime();
    const float f = engine::Clamp01(t / kSeconds);
    // Half a sine wave swells the label and brings it back: scale 1 at the start, 1.3 at 0.2 s,
    // about 1 at 0.4 s. The line after the loop sets exactly one.
    if (engine::Text* l = label.Get()) l->transform()->SetLocalScale(engine::Vector3::One() * (1 + 0.3f * std::sin(f * 3.14159265f)));
    co_await engine::NextFrame{};
  }
  if (engine::Text* l = label.Get()) l->transform()->SetLocalScale(engine::Vector3::One());
}

engine::Routine FeelsPanelMinigameFeedback::DisableFeedbackR() {
  // Start values are read once, so the steps are measured from a fixed point and the flight is
  // even. From scale 1 to 0.2, halfway gives 1 + (0.2 - 1) * 0.5 = 0.6. Disable is called before
  // the flight, so hiding and flying can overlap.
  const engine::Vector3 fromPosition = transform()->position();
  const engine::Vector3 fromScale = transform()->localScale();
  if (PanelFade* panel = Panel()) panel->Disable();
  engine::Ref<engine::Transform> target = targetFadeOutTransform;
  for (float t = 0; t < kFlySeconds;) {
    t += engine::Time::DeltaTime();
    const float f = engine::Clamp01(t / kFlySeconds);
    if (engine::Transform* to = target.Get()) {
      transform()->SetPosition(fromPosition + (to->position() - fromPosition) * f);
      transform()->SetLocalScale(fromScale + (to->localScale() - fromScale) * f);
    }
    co_await engine::NextFrame{};
  }
}

// ---- HUD_PostMiniGame_ButtonFeels ----

void HUD_PostMiniGame_ButtonFeels::SetFeels(int feelType, float value) {
  if (engine::Image* image = feelImage.Get()) {
    if (feelType == 0) image->sprite = loveSprite;
    else if (feelType == 1) image->sprite = joySprite;
    else if (feelType == 2) image->sprite = disciplineSprite;
  }
  // The half turn is applied on top of the arrow's present rotation. Zero counts with the gains
  // and leaves the arrow as it stands.
  if (value < 0)
    if (engine::Transform* a = arrow.Get())
      a->SetLocalRotation(a->localRotation() * engine::Quaternion::AngleAxis(180, engine::Vector3::Forward()));
}
