#pragma once
// glorp --skill-demo SKILL: four dogs in the authored arena, the player's
// dog walking east with the skill in its first slot, three standing rivals
// around it. The player aims the skill, uses it half a second into the match
// and the scene runs on until the skill's longest time is over. Each frame
// tells what the skill's effect is doing, every dog's state, which dogs the
// skill affects, each team's painted cells, the packets sent and the
// in-match messages. It works from the skill center's effects, so every
// effect built shows up here; a skill without one says so. A mode of the
// match runner, without a relay, on the match scene's stage.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/foundation/skill_id.h"

namespace SkillDemo {

struct Dog {
  int player = 0;
  engine::Vector3 position;
  float speed = 0;        // the movement's speed on open ground
  float tank = 0;         // seconds of pee
  int bonesticks = 0;
  int colourSlot = 0;     // the team it paints for
  float stun = 0;         // seconds of stun left, the center's or the effect's
  bool rooted = false;    // a skill stops its movement
  bool held = false;      // held by another dog (a line behind a charger)
  bool immune = false;
  bool peeing = false;
};

struct Frame {
  int frame = 0;
  std::string effect;          // what the effect says it is doing; empty when idle
  std::vector<Dog> dogs;       // by player number
  std::vector<int> affected;   // the other dogs whose state the skill changed
  std::vector<int> paint;      // grid cells of each team
  std::vector<std::string> sent;      // the packets of the frame
  std::vector<std::string> messages;  // the in-match messages of the frame
};

struct Result {
  Skill_ID skill = Skill_ID::WHISTLE;
  bool hasEffect = false;
  int useFrame = 0;
  std::vector<Frame> frames;
};

// Plays the demonstration in the current world and leaves it empty after;
// nothing, with the reason in error, when the scene cannot be built or the
// catalogue has no such skill.
std::optional<Result> Run(Skill_ID skill, std::string& error);
void Print(const Result& result, std::ostream& out);
// The program's --skill-demo: 0, or 2 after printing why it cannot run.
int RunAndPrint(Skill_ID skill, std::ostream& out, std::ostream& err);

}  // namespace SkillDemo
