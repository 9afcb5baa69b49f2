#include "game/match/skills/skill_replication.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/used_events.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_message.h"

void SkillReplication::Start() {
  _skillCenter = gameObject()->GetComponent<SkillCenter>();
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&SkillReplication::MatchEnded>(this)));
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerClickSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillReplication::OnClick>(this)));
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerUnclickSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillReplication::OnUnclick>(this)));
}

void SkillReplication::Skill(int playerID) {
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  const ::Skill* skill = center->GetSkill(skillID);
  if (!skill || !skill->immunityEnabledOnStart) return;
  if (playerID < 0 || static_cast<std::size_t>(playerID) >= center->playerListDogAnimator.size()) return;
  if (DogAnimator* animator = center->playerListDogAnimator[static_cast<std::size_t>(playerID)].Get())
    animator->EnableImmunity();
}

int SkillReplication::PlayerCount() const {
  const SkillCenter* center = _skillCenter.Get();
  return center ? static_cast<int>(center->playerList.size()) : 0;
}

bool SkillReplication::IsLocalHuman(int p) const {
  const SkillCenter* center = _skillCenter.Get();
  const NetPlayerController* net = center ? Entry(center->playerList, p) : nullptr;
  return net && net->IsPlayer() && !net->IsAI();
}

int SkillReplication::PlayerLevel(int p) const {
  const SkillCenter* center = _skillCenter.Get();
  const NetPlayerController* net = center ? Entry(center->playerList, p) : nullptr;
  return net ? net->PlayerLevel() : 0;
}

void SkillReplication::VictimsWithin(int user, float radius, std::vector<int>& into) const {
  into.clear();
  const SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  const engine::Transform* from = Entry(center->playerTransform, user);
  if (!from) return;
  const int n = PlayerCount();
  for (int j = 0; j < n; ++j) {
    if (j == user) continue;
    const engine::Transform* to = Entry(center->playerTransform, j);
    if (!to || !(engine::Vector3::Distance(from->position(), to->position()) < radius)) continue;
    if (Immune(j)) continue;
    into.push_back(j);
  }
}

bool SkillReplication::Immune(int p) const {
  const SkillCenter* center = _skillCenter.Get();
  const PlayerSkills* skills = center ? Entry(center->playerListSkill, p) : nullptr;
  return skills && skills->Immunity();
}

void SkillReplication::CheerCatch(int user, int victim) const {
  SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  if (IsLocalHuman(user)) center->PlayerIsExecuter();
  if (IsLocalHuman(victim)) center->PlayerIsVictim();
}

void SkillReplication::SendMessage(int user, const std::vector<int>& victims) const {
  if (victims.empty()) return;
  SkillMessageData message;
  message.skillID = skillID;
  message.userID = user;
  message.victimIDs = victims;
  Zelvo::Notifications<SkillMessageData>::Invoke(UsedEvents::SendIngameSkillMessage, message);
}

std::string SkillReplication::StunText(const char* what) const {
  std::string text;
  char left[32];
  for (std::size_t i = 0; i < _stunTimers.size(); ++i) {
    if (_stunTimers[i] <= 0) continue;
    std::snprintf(left, sizeof left, "%.2f", static_cast<double>(_stunTimers[i]));
    text += (text.empty() ? "" : "; ") + std::string("player ") + std::to_string(i) + " " + what + " " + left + " s";
  }
  return text;
}

bool SkillReplication::PlaySkillUnique(int playerID) const {
  const SkillCenter* center = _skillCenter.Get();
  if (DogAnimator* animator = center ? Entry(center->playerListDogAnimator, playerID) : nullptr)
    animator->Skill_Unique();
  return IsLocalHuman(playerID);
}

CameraMovement* SkillReplication::FindCameraMovement() const {
  if (const SkillCenter* center = _skillCenter.Get(); center && center->fixedCamera) return nullptr;
  const engine::Camera* camera = engine::Camera::main();
  CameraMovement* movement = camera ? camera->gameObject()->GetComponent<CameraMovement>() : nullptr;
  if (!movement) engine::Log::Error("CameraMovement not founded!");
  return movement;
}

void SkillReplication::PeeRangeInit(int playerID, float radius) {
  SkillCenter* center = _skillCenter.Get();
  if (!center) return;
  const engine::Transform* dog = Entry(center->playerTransform, playerID);
  // The floor was counted at the match's end; nothing paints it afterwards.
  if (GridGenerator* grid = center->gridGenerator.Get(); grid && dog && !_matchIsOver)
    grid->PaintGridPointsInside(dog->position(), radius, playerID);
  if (PlayerGlorp* glorp = Entry(center->playerListGlorp, playerID)) {
    glorp->UsingSkillWichPee(true);
    glorp->ShowSkillMark({radius, radius, radius}, engine::Vector3::One());
  }
}

void SkillReplication::PeeRangeEnd(int playerID) {
  const SkillCenter* center = _skillCenter.Get();
  if (PlayerGlorp* glorp = center ? Entry(center->playerListGlorp, playerID) : nullptr) {
    glorp->UsingSkillWichPee(false);
    glorp->HideMark();
  }
}

void SkillReplication::AllocateStunTimers() { _stunTimers.assign(static_cast<std::size_t>(PlayerCount()), 0); }

float SkillReplication::StunTimeLeft(int p) const {
  return p >= 0 && static_cast<std::size_t>(p) < _stunTimers.size() ? _stunTimers[static_cast<std::size_t>(p)] : 0;
}

void SkillReplication::Stun(int victim, float length, bool endsAtMatchEnd) {
  if (victim < 0 || static_cast<std::size_t>(victim) >= _stunTimers.size()) return;
  float& timer = _stunTimers[static_cast<std::size_t>(victim)];
  if (timer <= 0) StartRoutine(StunRoutine(victim, endsAtMatchEnd));
  timer = std::max(timer, length);
}

void SkillReplication::StunAnimation(DogAnimator& animator) {
  animator.SetStunFall();
  animator.SetStun(true);
}

engine::Routine SkillReplication::StunRoutine(int victim, bool endsAtMatchEnd) {
  const auto i = static_cast<std::size_t>(victim);
  const SkillCenter* center = _skillCenter.Get();
  StunnedDog dog = center ? center->StunnedParts(victim) : StunnedDog{};
  dog.Start(false, false);
  if (DogAnimator* animator = dog.animator.Get(); animator && !animator->CheckDogImmunity()) StunAnimation(*animator);
  StunStarts(victim);
  do {
    co_await engine::NextFrame{};
    if (i >= _stunTimers.size() || (endsAtMatchEnd && _matchIsOver)) break;
    _stunTimers[i] -= engine::Time::DeltaTime();
  } while (_stunTimers[i] >= 0);
  if (i < _stunTimers.size()) _stunTimers[i] = 0;
  dog.End();
  StunEnds(victim);
}
