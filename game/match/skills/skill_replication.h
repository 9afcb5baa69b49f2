#pragma once
// The base of the skill effects: one component per skill, on the skill
// center's object. Every device runs every announced use through the effect
// whose skill id matches; the effects see the match through the skill
// center's tables by player number.
//
// An effect that picks its victims from where the dogs stand lets one device
// pick them: the one that drives the user, whose copy of the dogs is the one
// the user's player saw. It sends the list (op 603), and every other device
// applies that list at the same point of the effect instead of picking from
// its own copies, which stand where they stood a packet's time ago; so a dog
// crossing the radius is caught on every device or on none.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/foundation/skill_id.h"
#include "game/match/skills/player_tables.h"
#include "game/online/match_records.h"

class CameraMovement;
class DogAnimator;
class SkillCenter;

class SkillReplication : public engine::Component {
 public:
  // Scene value: the skill this component carries out.
  Skill_ID skillID = Skill_ID::WHISTLE;

  // Once per match, after the skill center has built its tables, before
  // Initialization: no use counted, no victims kept.
  void ResetChoices();
  // Once per match, after the skill center has built its tables.
  virtual void Initialization() = 0;
  // A use by player playerID. The base makes the user immune when the
  // skill's data asks for it; every effect runs the base first.
  virtual void Skill(int playerID);
  // A player starts or stops aiming any skill.
  virtual void PlayerClickSkill(int /*playerID*/, int /*skillID*/) {}
  virtual void PlayerUnclickSkill(int /*playerID*/, int /*skillID*/) {}
  // What the effect is doing now, in a few words, for the demonstrations;
  // empty while it does nothing.
  virtual std::string StateText() const { return {}; }
  void MatchEnded() { _matchIsOver = true; }
  bool MatchIsOver() const { return _matchIsOver; }
  // Seconds of this effect's stun left on player p; 0 when free.
  float StunTimeLeft(int p) const;

  // How long a device waits at a choice for the user's device's list before
  // it picks by itself (the user's device has gone): longer than any lag the
  // match plays on with.
  static constexpr float kChoiceWait = 3;
  // Victims sent from the user's device and not taken yet, at most.
  static constexpr std::size_t kMaxChoicesKept = 64;

 protected:
  void Start() override;

  // One choice of victims: the user, which of its uses of this effect (from
  // 1) and which choice of that use (from 0), and since when it is awaited.
  struct Choice {
    int user = 0;
    int use = 0;
    int step = 0;
    double since = 0;
  };
  // Counts a use by p; the number that use's choices go under.
  int CountUse(int p);
  Choice AwaitChoice(int user, int use, int step) const;
  // Whether the victims of the choice are known here: this device drives the
  // user and picks them, or the user's device's list has come, or it was
  // awaited too long. A routine waits for it: co_await engine::WaitUntil{...}.
  bool ChoiceReady(const Choice& choice) const;
  // The victims of a ready choice: the list that came, else picked here by
  // pick (and sent when this device drives the user).
  template <class Pick>
  std::vector<int> TakeChoice(const Choice& choice, Pick&& pick) {
    if (std::optional<std::vector<int>> came = TakeSent(choice)) return *std::move(came);
    std::vector<int> victims;
    pick(victims);
    PickedHere(choice, victims);
    return victims;
  }
  // A list that came from the user's device; kept until its choice takes it.
  // The fake stickbone, which has no point to wait at, applies it at once.
  virtual void VictimsCame(const Net::SkillVictims& choice);
  // Whether this device drives player p, and so picks p's victims.
  bool DrivesHere(int p) const;

  // Entry i of one of the skill center's tables; none past its end.
  template <class T>
  static T* Entry(const std::vector<engine::Ref<T>>& table, int i) {
    return PlayerEntry(table, i);
  }
  // The participants in the skill center's tables (0 before they exist).
  int PlayerCount() const;
  // The dog driven by the person holding this device.
  bool IsLocalHuman(int p) const;
  // The level the user's level-scaled values are read at.
  int PlayerLevel(int p) const;
  // The other dogs closer than radius (strictly), by ascending player
  // number, leaving out immune ones. Into is emptied first.
  void VictimsWithin(int user, float radius, std::vector<int>& into) const;
  // Whether dog p is immune to rivals' skills now.
  bool Immune(int p) const;
  // The audience cheers of one dog caught.
  void CheerCatch(int user, int victim) const;
  // The in-match message with its own copy of the victims; none without one.
  void SendMessage(int user, const std::vector<int>& victims) const;
  // The user's own skill animation ("Skill_Unique"); whether the user is
  // the local human, for whom the effect asks for its close-up.
  bool PlaySkillUnique(int playerID) const;
  // The close-up camera on the main camera; logged when there is none,
  // unless the center's scene has a fixed camera.
  CameraMovement* FindCameraMovement() const;
  // A disc of the grid painted for the user (its player number, whatever
  // colour it carries), its pee mark and glorp particles shown at that size
  // while the skill holds them; and hidden again.
  void PeeRangeInit(int playerID, float radius);
  void PeeRangeEnd(int playerID);

  // This effect's own stun timers, one per player. A hit starts the stun
  // routine only on a free dog; a hit during a stun lengthens it to the
  // larger time left. endsAtMatchEnd: the routine frees the dog at the
  // first frame after "EndMatch".
  void AllocateStunTimers();
  // "player 1 <what> 1.40 s" for each dog with this effect's stun on it,
  // joined by "; ".
  std::string StunText(const char* what) const;
  void Stun(int victim, float length, bool endsAtMatchEnd = false);
  // The stun animation of this effect's victims (not shown on an immune
  // dog): a fall unless the effect has its own.
  virtual void StunAnimation(DogAnimator& animator);
  // What an effect adds to the stunned state (particles, sounds) once the
  // dog is rooted, not drinking and playing the stun animation, and once it
  // is out of that state again.
  virtual void StunStarts(int /*victim*/) {}
  virtual void StunEnds(int /*victim*/) {}

  engine::Ref<SkillCenter> _skillCenter;

 private:
  void OnClick(int playerID, int skillID) { PlayerClickSkill(playerID, skillID); }
  void OnUnclick(int playerID, int skillID) { PlayerUnclickSkill(playerID, skillID); }

  engine::Routine StunRoutine(int victim, bool endsAtMatchEnd);
  void OnVictims(const Net::SkillVictims& choice);
  std::optional<std::vector<int>> TakeSent(const Choice& choice);
  void PickedHere(const Choice& choice, const std::vector<int>& victims);
  std::string Named(const Choice& choice) const;

  bool _matchIsOver = false;
  std::vector<float> _stunTimers;
  std::vector<int> _uses;                   // per user
  std::vector<Net::SkillVictims> _sent;     // lists that came, not taken yet
  std::vector<Net::SkillVictims> _givenUp;  // choices picked here for want of a list (victims empty)
};
