/*
 * Guards a dog's skill slots and keeps its bonestick count, sending changes out as bus events for
 * the local controls and as packets for the other devices. Start finds the controller and the
 * skill center and fills the slots; DogInstantiated fills them again once the breed's model
 * exists. Update runs the cooldowns down, and UseSkill and ShowSkillRange read those cooldowns
 * together with the count before they act. Pickups and count reports change the same count, so
 * whichever comes last stands. The start of the match primes the cooldowns, and its end shuts the
 * skills off until the component is enabled again.
 */
#include "game/match/skills/player_skills.h"

#include <algorithm>
#include <string>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/used_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_packets.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/match/spawner_bonestick.h"

namespace {

// Full cooldown lengths in slot order, sent beside the seconds left so that a listener can relate
// the two. An empty slot gives 0.
engine::Vector3 Full(const Skill* a, const Skill* b, const Skill* c) {
  return {a ? a->cooldown : 0, b ? b->cooldown : 0, c ? c->cooldown : 0};
}

}  // namespace

// Callers index the cooldown array with numSkill - 1 only after this returned a skill, so a
// non-null result must keep meaning a number from 1 to 3.
const Skill* PlayerSkills::SlotSkill(int numSkill) const {
  switch (numSkill) {
    case 1: return skill1;
    case 2: return skill2;
    case 3: return skill3;
    default: return nullptr;
  }
}

bool PlayerSkills::ControlledHere() const {
  const NetPlayerController* net = _netPlayer.Get();
  return net && net->IsPlayer();
}

bool PlayerSkills::LocalHuman() const {
  const NetPlayerController* net = _netPlayer.Get();
  return net && net->IsPlayer() && !net->IsAI();
}

// The fallback 0 is also a real player number, so code that compares numbers has to check the
// controller first, as RefreshBonestickCount does.
int PlayerSkills::PlayerNumber() const {
  const NetPlayerController* net = _netPlayer.Get();
  return net ? net->PlayerNumber() : 0;
}

int PlayerSkills::PlayerLevel() const {
  const NetPlayerController* net = _netPlayer.Get();
  return net ? net->PlayerLevel() : 0;
}

// Clears all three immunity reasons and lifts the block MatchEnded sets. Holds taken before a
// disable are forgotten here, so releasing one afterwards only logs a warning.
void PlayerSkills::OnEnable() {
  _immunity = false;
  _immunityHolds = 0;
  _matchOverImmunity = false;
  _skillsEnabled = true;
  _listeners[0] = Zelvo::Notifications<>::Connect(
      UsedEvents::StartMatch, Zelvo::Callback<>::Bind<&PlayerSkills::InitializeSkillCooldownAtStart>(this));
  _listeners[1] =
      Zelvo::Notifications<>::Connect(UsedEvents::EndMatch, Zelvo::Callback<>::Bind<&PlayerSkills::MatchEnded>(this));
  _listeners[2] = Zelvo::Notifications<int, int>::Connect(
      UsedEvents::RefreshPlayerBonestickCount,
      Zelvo::Callback<int, int>::Bind<&PlayerSkills::RefreshBonestickCount>(this));
}

void PlayerSkills::OnDisable() {
  for (auto& listener : _listeners) listener = {};
}

void PlayerSkills::Start() {
  _netPlayer = gameObject()->GetComponent<NetPlayerController>();
  FindSkillCenter();
  // Every client knows every dog's slots: the effects and the controls of
  // any device read them, not only the driving one's.
  LoadSlots();
  if (LocalHuman())
    Zelvo::Notifications<int>::Invoke(UsedEvents::RefreshBonesHUD, _currentBoneSticks);
  // Slots are ready from here until StartMatch primes them.
  _skillsCooldown = {0, 0, 0};
}

void PlayerSkills::FindSkillCenter() {
  if (!_skillCenter) _skillCenter = engine::World::Get().FindObjectOfType<SkillCenter>();
}

// The cat is ruled out before the center is asked, so it is refused even in a scene without one.
bool PlayerSkills::HasEffect(const Skill& skill) const {
  if (skill.skillID == Skill_ID::CAT) return false;
  // Without a skill center there is nothing to ask; the use goes ahead.
  const SkillCenter* center = _skillCenter.Get();
  return !center || center->FindEffect(static_cast<int>(skill.skillID));
}

// Without a selector, a catalogue or a set for the breed, the slots keep what they held. Otherwise
// all three are overwritten, including a skill put there by hand.
void PlayerSkills::LoadSlots() {
  const DogSelector* selector = gameObject()->GetComponent<DogSelector>();
  if (!selector) return;
  if (!skillset) skillset = SkillSetScriptable::Shipped();
  if (!skillset) return;
  if (const auto* set = skillset->GetSkillSet(selector->DogID())) {
    skill1 = set->skill1.get();
    skill2 = set->skill2.get();
    skill3 = set->skill3.get();
  }
}

void PlayerSkills::Update() {
  const float dt = engine::Time::DeltaTime();
  // The last step may land below zero: 0.1 s left minus a 0.25 s frame gives -0.15. The checks ask
  // for more than 0, so a negative rest counts as ready.
  for (float& left : _skillsCooldown)
    if (left > 0) left -= dt;
  _elapsedTimeCooldownRefresh += dt;
  if (_elapsedTimeCooldownRefresh >= refreshCooldownTime && LocalHuman()) {
    // Subtracting the interval instead of zeroing keeps the surplus, so the refresh rate does not
    // drift with the frame length. At 0.25 s, an elapsed 0.3 leaves 0.05 towards the next refresh.
    _elapsedTimeCooldownRefresh -= refreshCooldownTime;
    Zelvo::Notifications<engine::Vector3, engine::Vector3>::Invoke(
        UsedEvents::RefreshSkillInteractuable, Cooldowns(), Full(skill1, skill2, skill3));
  }
}

float PlayerSkills::GetSkillCooldown(int skill) const {
  if (skill < 1 || skill > 3) return 0;
  return _skillsCooldown[static_cast<std::size_t>(skill - 1)];
}

void PlayerSkills::UseSkill(int numSkill) {
  const Skill* skill = SlotSkill(numSkill);
  if (!_skillsEnabled || !skill) return;
  float& left = _skillsCooldown[static_cast<std::size_t>(numSkill - 1)];
  if (left > 0 || _currentBoneSticks < skill->cost) return;
  // Asked after the cooldown and cost checks, so the warning is logged only for a use that would
  // otherwise have gone through.
  if (!HasEffect(*skill)) {
    engine::Log::Warning("PlayerSkills: skill " + std::to_string(static_cast<int>(skill->skillID)) +
                         " has no effect; its use is refused and nothing is paid");
    return;
  }
  if (engine::GameObject* circle = skillRangeIndicatorCircle.Get()) circle->SetActive(false);
  _currentBoneSticks -= skill->cost;
  skill->TriggerAbility(PlayerNumber());
  // Set before the refresh below, so that the controls receive the full cooldown and not the spent
  // one.
  left = skill->cooldown;
  // Only ever switched on here; SetImmunity(false) or the next enable ends it. A skill without the
  // flag leaves a running immunity alone.
  if (skill->immunityEnabledOnStart) _immunity = true;
  if (!_isAI) Zelvo::Notifications<engine::Vector3>::Invoke(UsedEvents::RefreshSkillInteractuable, Cooldowns());
  SkillPackets::SendBonestickAmount(PlayerNumber(), _currentBoneSticks);
}

void PlayerSkills::ShowIndicator(Skill::FeedbackShape shape, bool show, float range) {
  engine::GameObject* indicator = nullptr;
  switch (shape) {
    case Skill::FeedbackShape::ARROW: indicator = skillRangeIndicatorArrow.Get(); break;
    case Skill::FeedbackShape::CONE: indicator = skillRangeIndicatorCone.Get(); break;
    case Skill::FeedbackShape::CIRCLE:
      indicator = skillRangeIndicatorCircle.Get();
      // The range is a radius and the scale a width, hence the doubling: a range of 3 gives 6 by
      // 6. Hiding leaves the scale as it is, which is why HideSkillRange passes no range.
      if (indicator && show) indicator->transform()->SetLocalScale({2 * range, 2 * range, 1});
      break;
    case Skill::FeedbackShape::NONE: break;
  }
  if (indicator) indicator->SetActive(show);
}

void PlayerSkills::ShowSkillRange(int numSkill) {
  const Skill* skill = SlotSkill(numSkill);
  if (!_skillsEnabled || !skill) return;
  if (_skillsCooldown[static_cast<std::size_t>(numSkill - 1)] > 0 || _currentBoneSticks < skill->cost) return;
  const int id = static_cast<int>(skill->skillID);
  SkillPackets::SendPlayerClickSkill(PlayerNumber(), id);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerClickSkill, PlayerNumber(), id);
  ShowIndicator(skill->feedbackShape, true,
                skill->feedbackShape == Skill::FeedbackShape::CIRCLE ? skill->GetRange(PlayerLevel()) : 0);
}

// Checks neither cooldown, cost nor the enabled flag: an aim must still be closable after its
// skill was used or the match ended.
void PlayerSkills::HideSkillRange(int numSkill) {
  const Skill* skill = SlotSkill(numSkill);
  if (!skill) return;
  const int id = static_cast<int>(skill->skillID);
  SkillPackets::SendPlayerUnclickSkill(PlayerNumber(), id);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUnclickSkill, PlayerNumber(), id);
  ShowIndicator(skill->feedbackShape, false);
}

void PlayerSkills::GodModeUseSkill(int numSkill) {
  const Skill* skill = SlotSkill(numSkill);
  if (!skill) return;
  // Empties the count whatever the skill costs. The slot's cooldown and the immunity stay
  // untouched.
  _currentBoneSticks = 0;
  skill->TriggerAbility(PlayerNumber());
  SkillPackets::SendBonestickAmount(PlayerNumber(), 0);
}

void PlayerSkills::InitializeSkillCooldownAtStart() {
  FindSkillCenter();  // a scene whose center came after the dog
  for (int n = 1; n <= 3; ++n) {
    const Skill* skill = SlotSkill(n);
    // A 20 s cooldown with a share of 0.25 already over starts at 20 * 0.75 = 15 s.
    _skillsCooldown[static_cast<std::size_t>(n - 1)] = skill ? skill->cooldown * (1 - cooldownPercentageOnMatchStart) : 0;
  }
}

void PlayerSkills::ReleaseImmunity() {
  // The count must not go below zero, or a later hold would only bring it back to 0 and give no
  // immunity.
  if (_immunityHolds > 0) {
    --_immunityHolds;
    return;
  }
  engine::Log::Warning("PlayerSkills: an immunity hold released that was not held");
}

void PlayerSkills::MatchEnded() {
  // Kept apart from the other reasons, so no later release or SetImmunity(false) can end it.
  _matchOverImmunity = true;
  _skillsEnabled = false;
}

void PlayerSkills::RefreshBonestickCount(int playerID, int bonesticks) {
  // A report can arrive before Start has looked the controller up.
  if (!_netPlayer) _netPlayer = gameObject()->GetComponent<NetPlayerController>();
  if (_netPlayer && playerID == PlayerNumber()) _currentBoneSticks = bonesticks;
}

void PlayerSkills::DogInstantiated() {
  if (!_netPlayer) _netPlayer = gameObject()->GetComponent<NetPlayerController>();
  if (const DogSelector* selector = gameObject()->GetComponent<DogSelector>())
    if (const DogInfo* dog = selector->CurrentDog()) _maxBones = dog->maxBonesticks;
  _dogSounds = gameObject()->GetComponentInChildren<DogSounds>(true);
  if (!_dogSounds) engine::Log::Error("DogSounds not founded");
  LoadSlots();
  // The controls show the local dog's capacity; a remote human's set-up
  // must not overwrite it.
  if (!_isAI && LocalHuman()) SetBonesCapacity();
}

void PlayerSkills::SetBonesCapacity() { Zelvo::Notifications<int>::Invoke(UsedEvents::SetBonesCapacityHUD, _maxBones); }

void PlayerSkills::RefreshBonesHUD() {
  Zelvo::Notifications<engine::Vector3>::Invoke(UsedEvents::RefreshSkillInteractuable, Cooldowns());
}

void PlayerSkills::SendPositionBone(engine::Vector3 position) {
  Zelvo::Notifications<int>::Invoke(UsedEvents::RefreshBonesHUD, _currentBoneSticks);
  Zelvo::Notifications<int, engine::Vector3>::Invoke(UsedEvents::RefreshBonesHUD, _currentBoneSticks, position);
}

// Barks on each device that sees the touch, then splits: the driving device tries to take the
// stick and counts it, while the others only pass the touch to the spawner.
void PlayerSkills::OnTriggerEnter(engine::Collider* other) {
  if (!other || !other->gameObject()->CompareTag("BoneStick")) return;
  const engine::Transform* parent = other->transform()->parent();
  Spawner_Bonestick* spawner = parent ? parent->gameObject()->GetComponent<Spawner_Bonestick>() : nullptr;
  if (DogSounds* sounds = _dogSounds.Get()) sounds->Bark();
  if (!spawner) return;
  if (!ControlledHere()) {
    spawner->GetBonestick(false, PlayerNumber());
    return;
  }
  // Two dogs can reach one stick in the same step: only the one that took
  // it counts it.
  const engine::Vector3 where = other->transform()->position();
  if (!spawner->GetBonestick(true, PlayerNumber())) return;
  // A full dog still takes the stick, but its count stays at the capacity: 3 of 3 remains 3, and
  // that is sent too.
  _currentBoneSticks = std::min(_currentBoneSticks + 1, _maxBones);
  SkillPackets::SendBonestickAmount(PlayerNumber(), _currentBoneSticks);
  if (!_isAI) {
    SendPositionBone(where);
    // The match's pay counts only the sticks the relay books: a knocked-out
    // one is never reported.
    if (spawner->ReportsPickup()) Zelvo::Notifications<>::Invoke(UsedEvents::Player_Get_Bone);
  }
}
