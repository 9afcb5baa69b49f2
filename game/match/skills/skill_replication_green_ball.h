#pragma once
// The green ball skill: while a player aims it every device shows a ball
// in that dog's mouth; a use throws the ball the way the dog faces, with
// the user's level-scaled values. The flying ball is the GreenBall.
//
// A ball's id is its thrower's player number with that thrower's own count
// of throws, so the copies of one ball carry the same id on every device.

#include <vector>

#include "engine/objects/object.h"
#include "game/match/skills/skill_replication.h"

class Skill_GreenBall;

class SkillReplication_GreenBall : public SkillReplication {
 public:
  SkillReplication_GreenBall() { skillID = Skill_ID::GREEN_BALL; }

  // Scene values; the catalogue's green ball and the shipped ball unless set.
  const Skill_GreenBall* greenBallSkill = nullptr;
  engine::Ref<engine::GameObject> ballTemplate;
  float ballMovementSpeed = 15;

  void Initialization() override;
  void Skill(int playerID) override;
  void PlayerClickSkill(int playerID, int skillID) override;
  void PlayerUnclickSkill(int playerID, int skillID) override;
  // Lets go of the ball held in the player's mouth ("ThrowBoomball" too).
  void ThrowGreenBall(int playerID);

  engine::GameObject* HeldBall(int p) const;
  bool ExecutingSkill(int p) const;
  // The throws player p has made in this match.
  int Throws(int p) const;

 protected:
  void Start() override;

 private:
  bool Valid(int p) const { return p >= 0 && p < static_cast<int>(playerInstantiatedBalls.size()); }
  // A new ball in the player's mouth, replacing one held there.
  void HoldBall(int playerID);
  void DropHeldBall(int playerID);

  std::vector<engine::Ref<engine::GameObject>> playerInstantiatedBalls;
  std::vector<char> playerExecutingSkill;
  std::vector<int> _throws;  // per thrower
};
