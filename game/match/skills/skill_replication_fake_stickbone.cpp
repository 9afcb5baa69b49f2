/*
 * Throws a bone that waits in the arena for a rival, and lends its owner's colour slot to the dog
 * that takes it. A use goes from Skill to InstantiateFakeStickBone, which leaves the flight to the
 * routine BoneAnimationWhenSpawn. A pickup comes as a notification or as a list in VictimsCame;
 * both end in FakeStickbone, which keeps one FakeStickboneR running per recoloured dog. That
 * routine lends the slot, waits, gives it back and reports the victim. The arrays indexed by
 * player number are sized in Initialization, so a pickup before it is dropped.
 */
#include "game/match/skills/skill_replication_fake_stickbone.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/smooth_damp.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/floating.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/fake_stickbone.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_sounds.h"

// Subscribes to both events and fills in the bone and the sounds the scene left unset. A sound
// still missing here is not fatal, since PlayAt and Stop skip an empty clip.
void SkillReplication_FakeStickbone::Start() {
  SkillReplication::Start();
  Keep(Zelvo::Notifications<int, int>::Connect(
      UsedEvents::PlayerPicksUpFakeStickbone,
      Zelvo::Callback<int, int>::Bind<&SkillReplication_FakeStickbone::FakeStickbone>(this)));
  Keep(Zelvo::Notifications<int>::Connect(
      UsedEvents::InstantiateFakeStickBone,
      Zelvo::Callback<int>::Bind<&SkillReplication_FakeStickbone::InstantiateFakeStickBone>(this)));
  if (!fakeStickbonePrefab) fakeStickbonePrefab = ::FakeStickbone::Template();
  if (!dogRuffSound) dogRuffSound = SkillSounds::Get("dogRuffSound");
  if (!fakeStickBonePickUpSound) fakeStickBonePickUpSound = SkillSounds::Get("fakeStickBonePickUpSound");
  if (!fakeStickBoneAffectedSound) fakeStickBoneAffectedSound = SkillSounds::Get("fakeStickBoneAffectedSound");
  if (!fakeStickBoneThrow) fakeStickBoneThrow = SkillSounds::Get("fakeStickBoneThrow");
  if (!fakeStickBoneAffectedSound || !fakeStickBonePickUpSound || !fakeStickBoneThrow)
    engine::Log::Error("Sound not found!");
}

// The old routines are stopped before their handles are overwritten; one left running would later
// write into the new match's arrays. _taken is emptied because bone numbers start over with the
// match: an old pair (0, 1) would make VictimsCame drop the first bone of player 0.
void SkillReplication_FakeStickbone::Initialization() {
  const SkillCenter* center = _skillCenter.Get();
  if (center && !fakeStickbone) fakeStickbone = dynamic_cast<const Skill_FakeStickbone*>(center->GetSkill(skillID));
  // A new match: the routines of the last one hold nobody's colour now.
  for (engine::RoutineHandle& h : _recolouring)
    if (h) StopRoutine(h);
  const auto n = static_cast<std::size_t>(PlayerCount());
  _originalColors.assign(n, std::nullopt);
  _paintsFor.assign(n, -1);
  _recolouring.assign(n, {});
  _taken.clear();
}

// Read at the picker's level, between the skill's two limits. Without skill data it is 0, so the
// recolouring has no length.
float SkillReplication_FakeStickbone::Duration(int p) const {
  return fakeStickbone
             ? ::Skill::GetParamValue(PlayerLevel(p), fakeStickbone->minDuration, fakeStickbone->maxDuration)
             : 0;
}

// The stored handle doubles as the flag: FakeStickbone sets it and FakeStickboneR clears it when
// the time is up.
bool SkillReplication_FakeStickbone::Recoloured(int p) const {
  return p >= 0 && static_cast<std::size_t>(p) < _recolouring.size() && _recolouring[static_cast<std::size_t>(p)];
}

// Still known after the dog has its own colour back; the next Initialization clears it.
std::optional<int> SkillReplication_FakeStickbone::OriginalColor(int p) const {
  return p >= 0 && static_cast<std::size_t>(p) < _originalColors.size() ? _originalColors[static_cast<std::size_t>(p)]
                                                                          : std::nullopt;
}

std::string SkillReplication_FakeStickbone::StateText() const {
  std::string text;
  // The reference to a destroyed bone tests as empty, so a taken bone stops counting at once,
  // though its entry stays in the list until the next throw.
  const auto out = std::count_if(_bones.begin(), _bones.end(), [](const auto& b) { return static_cast<bool>(b); });
  if (out > 0) text = std::to_string(out) + (out == 1 ? " bone out" : " bones out");
  for (std::size_t i = 0; i < _paintsFor.size(); ++i)
    if (_paintsFor[i] >= 0 && Recoloured(static_cast<int>(i)))
      text += (text.empty() ? "" : "; ") + std::string("player ") + std::to_string(i) + " paints for " +
              std::to_string(_paintsFor[i]);
  return text;
}

void SkillReplication_FakeStickbone::PlayAt(const Zelvo::Sound::AudioClipWrapperPtr& clip, int p) const {
  const SkillCenter* center = _skillCenter.Get();
  const engine::Transform* dog = center ? Entry(center->playerTransform, p) : nullptr;
  if (auto* sound = Comp::MainGame::soundManager; sound && clip && dog) sound->PlayFX(clip, false, dog);
}

void SkillReplication_FakeStickbone::Stop(const Zelvo::Sound::AudioClipWrapperPtr& clip) const {
  if (auto* sound = Comp::MainGame::soundManager; sound && clip) sound->StopFX(clip, false);
}

void SkillReplication_FakeStickbone::Skill(int playerID) {
  SkillReplication::Skill(playerID);
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (DogAnimator* animator = Entry(center->playerListDogAnimator, playerID)) animator->SetFakeStickBone();
  InstantiateFakeStickBone(playerID);
}

void SkillReplication_FakeStickbone::InstantiateFakeStickBone(int playerID) {
  const SkillCenter* center = _skillCenter.Get();
  const engine::Transform* dog = center ? Entry(center->playerTransform, playerID) : nullptr;
  const engine::GameObject* tmpl = fakeStickbonePrefab.Get();
  // Checked here as well as in Skill because the event calls this method directly. Leaving at this
  // point counts no use, so a throw that made no bone takes no number.
  if (!dog || !tmpl) {
    engine::Log::Warning("SkillReplication_FakeStickbone: no bone for player " + std::to_string(playerID) +
                         (dog ? " (no bone template)" : " (not in this match)"));
    return;
  }
  // From the mouth when the dog has a model, else from the dog itself.
  const DogAnimator* animator = Entry(center->playerListDogAnimator, playerID);
  const engine::Transform* mouth = animator ? animator->mouthSpot.Get() : nullptr;
  const engine::Vector3 from = mouth ? mouth->position() : dog->position();
  engine::GameObject* bone = engine::GameObject::Instantiate(*tmpl, from, tmpl->transform()->rotation());
  bone->SetActive(true);
  // Owner and throw number together name the bone. VictimsCame finds this device's copy by that
  // pair, so each throw must be counted exactly once.
  if (auto* owner = bone->GetComponent<::FakeStickbone>()) {
    owner->SetOwner(playerID);
    owner->SetThrow(CountUse(playerID), Entry(center->playerList, playerID));
  }
  if (engine::Renderer* renderer = bone->GetComponentInChildren<engine::Renderer>(true)) {
    const engine::MaterialPtr material = renderer->material();
    // Player numbers outside 0 to 3 have no palette entry here; their bone keeps the template's
    // mask colour.
    if (const ColorInfo* colors = center->colorInfo.get(); colors && playerID >= 0 && playerID < 4)
      material->SetColor("_ColorMask", colors->matchTeamColors[static_cast<std::size_t>(playerID)]);
    if (IsLocalHuman(playerID)) {
      engine::Color c = material->GetColor("_Color");
      c.a = boneAlphaForPlayer;
      material->SetColor("_Color", c);
    }
  }
  PlayAt(fakeStickBoneThrow, playerID);
  // Forget the bones taken or gone, keep this one.
  std::erase_if(_bones, [](const engine::Ref<engine::GameObject>& b) { return !b; });
  _bones.emplace_back(bone);
  // The flight starts from this position and changes its height alone, so the bone comes down
  // straight below the mouth it left.
  StartRoutine(BoneAnimationWhenSpawn(bone, bone->transform()->position()));
}

// Takes a reference and not a pointer because the bone can be taken, and so destroyed, during any
// wait. After each frame the pointer is fetched again, and the routine ends quietly when the bone
// is gone.
engine::Routine SkillReplication_FakeStickbone::BoneAnimationWhenSpawn(engine::Ref<engine::GameObject> boneRef,
                                                                       engine::Vector3 finalPos) {
  engine::GameObject* bone = boneRef.Get();
  if (!bone) co_return;
  engine::Ref<Floating> floating = bone->GetComponentInChildren<Floating>(true);
  if (!floating) engine::Log::Error("Floating not found!");
  // Held off while this routine sets the position each frame, and switched on again once the bone
  // rests.
  if (Floating* f = floating.Get()) f->SetEnabled(false);
  // Straight up from the mouth...
  engine::Vector3 at = finalPos;
  float velocity = 0;
  // Smoothing only creeps up on its target, so the rise ends within 0.1 of it: above 4.4 for a top
  // of 4.5. A mouth already that high skips the rise.
  while (_boneMaxHeight - at.y > 0.1f) {
    at.y = engine::SmoothDamp(at.y, _boneMaxHeight, velocity, 0.1f, engine::Time::DeltaTime());
    bone->transform()->SetPosition(at);
    co_await engine::NextFrame{};
    if (!(bone = boneRef.Get())) co_return;  // touched in flight
    at = bone->transform()->position();
  }
  // ... and straight down, faster and faster.
  float fall = 0;
  while (at.y - _boneFloorHeight > 0.2f) {
    at.y -= fall;
    fall += engine::Time::DeltaTime() * 1.5f;
    bone->transform()->SetPosition(at);
    co_await engine::NextFrame{};
    if (!(bone = boneRef.Get())) co_return;
    at = bone->transform()->position();
  }
  // The last step of the fall may stop up to 0.2 above the floor or pass below it, so the resting
  // height is set exactly.
  at.y = _boneFloorHeight;
  bone->transform()->SetPosition(at);
  if (auto* owner = bone->GetComponent<::FakeStickbone>()) owner->AnimationEnd();
  if (Floating* f = floating.Get()) f->SetEnabled(true);
}

// Accepts one list per bone, with exactly one victim. For user 0, use 2 and victims {1}, the local
// copy of player 0's second bone is taken and dog 1 paints for player 0.
void SkillReplication_FakeStickbone::VictimsCame(const Net::SkillVictims& choice) {
  const std::pair<int, int> bone{choice.user, choice.use};
  if (choice.victims.size() != 1 || choice.step != 0 ||
      std::find(_taken.begin(), _taken.end(), bone) != _taken.end()) {
    engine::Log::Warning("SkillReplication_FakeStickbone: bone " + std::to_string(choice.use) + " of player " +
                         std::to_string(choice.user) + " said taken by " + std::to_string(choice.victims.size()) +
                         " dogs, or again; dropped");
    return;
  }
  // Noted before the search, so a repeated list is dropped even when no copy of the bone was found
  // here.
  _taken.push_back(bone);
  for (const engine::Ref<engine::GameObject>& ref : _bones)
    if (engine::GameObject* go = ref.Get())
      if (auto* copy = go->GetComponent<::FakeStickbone>(); copy && copy->Owner() == choice.user && copy->Number() == choice.use)
        copy->Take();
  // Runs whether or not a copy was found: the recolouring follows the owner's device, not the
  // state of the local bone.
  FakeStickbone(choice.victims.front(), choice.user);
}

// Both ways of reporting a pickup meet here, so the player numbers are checked once for both. The
// size check covers a pickup that comes before Initialization has made the arrays.
void SkillReplication_FakeStickbone::FakeStickbone(int playerID, int stickOwner) {
  const int n = PlayerCount();
  if (playerID < 0 || playerID >= n || stickOwner < 0 || stickOwner >= n ||
      static_cast<std::size_t>(playerID) >= _recolouring.size()) {
    engine::Log::Warning("SkillReplication_FakeStickbone: a pickup by player " + std::to_string(playerID) +
                         " of a bone of player " + std::to_string(stickOwner) + " outside this match; dropped");
    return;
  }
  engine::RoutineHandle& running = _recolouring[static_cast<std::size_t>(playerID)];
  // Stopping the old routine skips its second half, so it neither restores the colour nor sends a
  // message for the former owner. Its affected sound must therefore be stopped here, or it would
  // go on beside the new one.
  if (running) {
    Stop(fakeStickBoneAffectedSound);
    StopRoutine(running);
    running = {};
  }
  running = StartRoutine(FakeStickboneR(playerID, stickOwner));
  SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (IsLocalHuman(stickOwner)) center->PlayerIsExecuter();
  if (IsLocalHuman(playerID)) center->PlayerIsVictim();
}

// The part before the wait lends the slot, the part after it returns it. The dog's components are
// held as references because they may go away during the wait.
engine::Routine SkillReplication_FakeStickbone::FakeStickboneR(int playerID, int stickOwner) {
  const auto i = static_cast<std::size_t>(playerID);
  const SkillCenter* center = _skillCenter.Get();
  if (!center) co_return;
  engine::Ref<DogSelector> selector = Entry(center->playerDogSelector, playerID);
  engine::Ref<DogParticles> particles = Entry(center->playerParticles, playerID);
  if (DogSelector* s = selector.Get()) {
    // Saved once per match. On a second pickup the dog may still show a lent slot: dog 1, painting
    // for 0 and then touched by a bone of 2, must return to 1 and not to 0.
    if (!_originalColors[i]) _originalColors[i] = s->ColorID();
    s->SetColor(stickOwner);
  }
  _paintsFor[i] = stickOwner;
  if (DogParticles* p = particles.Get()) p->SkillFakeStickBoneAffectedStart(stickOwner);
  PlayAt(dogRuffSound, playerID);
  PlayAt(fakeStickBonePickUpSound, playerID);
  PlayAt(fakeStickBoneAffectedSound, playerID);
  co_await engine::WaitForSeconds{Duration(playerID)};
  // A dog that left the match meanwhile is inactive: its effect goes with it.
  if (DogParticles* p = particles.Get(); p && p->gameObject()->activeInHierarchy()) p->SkillFakeStickBoneAffectedEnd();
  if (DogSelector* s = selector.Get(); s && i < _originalColors.size() && _originalColors[i])
    s->SetColor(*_originalColors[i]);
  Stop(fakeStickBoneAffectedSound);
  // Clearing the handle marks the dog as free, so the next pickup does not try to stop a routine
  // that has already finished.
  if (i < _recolouring.size()) {
    _recolouring[i] = {};
    _paintsFor[i] = -1;
  }
  // The bone's owner is the user named; the picker its one victim.
  SendMessage(stickOwner, {playerID});
}
