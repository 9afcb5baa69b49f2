/*
 * Gives the skill effects their common ground: finding dogs in the center's tables, agreeing on
 * victims, stunning, painting and cheering. To agree on victims, an effect numbers the use with
 * CountUse, opens a choice with AwaitChoice and polls ChoiceReady. It then takes the list that
 * came with TakeSent or picks for itself and reports through PickedHere, which sends the list from
 * the driving device and elsewhere notes that a later one is too late. Use counts and stun timers
 * are sized from the center's tables, so ResetChoices and AllocateStunTimers have to run after
 * those are built.
 */
#include "game/match/skills/skill_replication.h"

#include <algorithm>
#include <cstdio>
#include <string>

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
#include "game/match/skills/skill_packets.h"
#include "game/online/online_events.h"

void SkillReplication::Start() {
  _skillCenter = gameObject()->GetComponent<SkillCenter>();
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&SkillReplication::MatchEnded>(this)));
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerClickSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillReplication::OnClick>(this)));
  Keep(Zelvo::Notifications<int, int>::Connect(UsedEvents::PlayerUnclickSkill,
                                               Zelvo::Callback<int, int>::Bind<&SkillReplication::OnUnclick>(this)));
  Keep(Zelvo::Notifications<Net::SkillVictims>::Connect(
      UsedEvents::SkillVictimsChosen, Zelvo::Callback<Net::SkillVictims>::Bind<&SkillReplication::OnVictims>(this)));
}

// Starts the use numbers over at 0 for each player and forgets lists from before, whose numbers
// could otherwise match a new use.
void SkillReplication::ResetChoices() {
  _uses.assign(static_cast<std::size_t>(PlayerCount()), 0);
  _sent.clear();
  _givenUp.clear();
}

// The first use of a player is number 1. The number is part of what identifies a choice, so the
// devices have to count the same uses; 0 comes back for a player outside the table and counts
// nothing.
int SkillReplication::CountUse(int p) {
  if (p < 0 || static_cast<std::size_t>(p) >= _uses.size()) return 0;
  return ++_uses[static_cast<std::size_t>(p)];
}

// Unlike IsLocalHuman, this does not rule out an AI: a device also picks the victims for an AI it
// drives.
bool SkillReplication::DrivesHere(int p) const {
  const SkillCenter* center = _skillCenter.Get();
  const NetPlayerController* net = center ? Entry(center->playerList, p) : nullptr;
  return net && net->IsPlayer();
}

SkillReplication::Choice SkillReplication::AwaitChoice(int user, int use, int step) const {
  return {user, use, step, engine::Time::GameTime()};
}

namespace {

// The skill is not compared because OnVictims lets through this effect's skill alone.
bool Names(const Net::SkillVictims& sent, int user, int use, int step) {
  return sent.user == user && sent.use == use && sent.step == step;
}

}  // namespace

// Ready at once for a user driven here, since this device picks; otherwise when the list has come
// or kChoiceWait has run out since AwaitChoice. Ready therefore does not promise a list: TakeSent
// may still return none.
bool SkillReplication::ChoiceReady(const Choice& c) const {
  if (DrivesHere(c.user)) return true;
  for (const Net::SkillVictims& sent : _sent)
    if (Names(sent, c.user, c.use, c.step)) return true;
  return engine::Time::GameTime() - c.since >= kChoiceWait;
}

std::string SkillReplication::Named(const Choice& c) const {
  return std::string(SkillIdName(skillID)) + " of player " + std::to_string(c.user) + " (use " +
         std::to_string(c.use) + ", choice " + std::to_string(c.step) + ")";
}

// A list can be taken once, as it is erased here. No value means nothing came, while an empty list
// is an answer: the user's device caught nobody.
std::optional<std::vector<int>> SkillReplication::TakeSent(const Choice& c) {
  auto it = std::find_if(_sent.begin(), _sent.end(),
                         [&](const Net::SkillVictims& s) { return Names(s, c.user, c.use, c.step); });
  if (it == _sent.end()) return std::nullopt;
  std::vector<int> victims = std::move(it->victims);
  _sent.erase(it);
  return victims;
}

void SkillReplication::PickedHere(const Choice& c, const std::vector<int>& victims) {
  if (DrivesHere(c.user)) {
    SkillPackets::SendSkillVictims({c.user, static_cast<int>(skillID), c.use, c.step, victims});
    return;
  }
  engine::Log::Warning("SkillReplication: no victims came for " + Named(c) + " from the device that drives it in " +
                       std::to_string(static_cast<int>(kChoiceWait)) + " s; picked here");
  // Remembered so that OnVictims can turn away a list arriving after this device acted on its own
  // pick. The oldest goes first once kMaxChoicesKept are held.
  if (_givenUp.size() >= kMaxChoicesKept) _givenUp.erase(_givenUp.begin());
  _givenUp.push_back({c.user, static_cast<int>(skillID), c.use, c.step, {}});
}

void SkillReplication::OnVictims(const Net::SkillVictims& choice) {
  if (choice.skill != static_cast<int>(skillID)) return;
  const Choice named{choice.user, choice.use, choice.step, 0};
  const int n = PlayerCount();
  // Victims are player numbers, which index the per-player tables, so one outside 0 to n - 1
  // rejects the whole list. An empty list passes, as catching nobody is a valid choice.
  const bool inMatch = choice.user >= 0 && choice.user < n &&
                       std::all_of(choice.victims.begin(), choice.victims.end(), [n](int v) { return v >= 0 && v < n; });
  if (!inMatch) {
    engine::Log::Warning("SkillReplication: victims for " + Named(named) + " name a dog outside this match; dropped");
    return;
  }
  for (const Net::SkillVictims& late : _givenUp)
    if (Names(late, choice.user, choice.use, choice.step)) {
      engine::Log::Warning("SkillReplication: victims for " + Named(named) + " came after they were picked here; dropped");
      return;
    }
  VictimsCame(choice);
}

void SkillReplication::VictimsCame(const Net::SkillVictims& choice) {
  for (const Net::SkillVictims& kept : _sent)
    if (Names(kept, choice.user, choice.use, choice.step)) {
      engine::Log::Warning("SkillReplication: victims for " + Named({choice.user, choice.use, choice.step, 0}) +
                           " came twice; the first kept");
      return;
    }
  if (_sent.size() >= kMaxChoicesKept) {
    engine::Log::Warning("SkillReplication: " + std::to_string(kMaxChoicesKept) + " lists of victims of " +
                         std::string(SkillIdName(skillID)) + " not taken; the oldest dropped");
    _sent.erase(_sent.begin());
  }
  _sent.push_back(choice);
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

// Fills the list anew, in rising player number, without the user or immune dogs. The radius itself
// is outside: at radius 3 a dog at 2.9 is caught and one at exactly 3 is not.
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

// With "stunned" passed in, the text reads like: player 0 stunned 1.50 s; player 2 stunned 0.25 s.
// Dogs with no time left are skipped, so with none stunned the text is empty.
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
  // The mark and the peeing state go on even when nothing is painted; PeeRangeEnd undoes both.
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
  // A timer above zero means a routine is already counting it down, so a second stun just raises
  // it: with 1.2 s left, a stun of 2 gives 2 and one of 0.5 leaves 1.2. The test has to come
  // before the raise.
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
  // Start is told not to animate because StunAnimation does that on the next line, and not for an
  // immune dog.
  dog.Start(false, false);
  if (DogAnimator* animator = dog.animator.Get(); animator && !animator->CheckDogImmunity()) StunAnimation(*animator);
  StunStarts(victim);
  do {
    co_await engine::NextFrame{};
    // The timers may have been reallocated during the wait, so the index is checked again each
    // frame and no reference is kept across it.
    if (i >= _stunTimers.size() || (endsAtMatchEnd && _matchIsOver)) break;
    // Time is taken off after the wait, and zero still counts as stunned: a stun of 0.5 with
    // frames of 0.25 reaches 0 after two and ends on the third.
    _stunTimers[i] -= engine::Time::DeltaTime();
  } while (_stunTimers[i] >= 0);
  // Clears the negative rest, or the time left when the match end cut the stun short; a positive
  // leftover would make Stun take it that a routine still runs.
  if (i < _stunTimers.size()) _stunTimers[i] = 0;
  dog.End();
  StunEnds(victim);
}
