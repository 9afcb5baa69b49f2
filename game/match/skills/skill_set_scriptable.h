#pragma once
// The skill catalogue: every skill of the game, and per breed (indexed by
// dog id) the three skills it brings to a match.
//
// Assets (JSON under the asset folder):
//   SkillSet: { "skillList": [ "<skill asset path>", ... ],
//               "skillSet": [ { "skill1": path, "skill2": path, "skill3": path }, ... ] }
//   a skill:  every field of its kind by name (Skill::VisitFields); the
//             kind follows from "skillID".

#include <memory>
#include <string_view>
#include <vector>

#include "game/match/skills/skill.h"

class SkillSetScriptable {
 public:
  struct SkillSet {
    std::shared_ptr<const Skill> skill1, skill2, skill3;
  };

  std::vector<std::shared_ptr<const Skill>> skillList;
  std::vector<SkillSet> skillSet;  // by dog id

  // The first skill of skillList with that id, in list order; none when no
  // skill carries it.
  std::shared_ptr<const Skill> GetSkillByID(int skillID) const;
  // The skills of breed dogID; none (logged) for a breed without an entry.
  const SkillSet* GetSkillSet(int dogID) const;

  // Reads the catalogue and every skill it names (one instance per asset
  // path). A skill asset that cannot be read is logged and left out (its
  // slots stay empty); a catalogue without its two lists is nothing.
  static std::shared_ptr<const SkillSetScriptable> Load(std::string_view assetPath);
  // The shipped catalogue "Skills/SkillSet", read once per process.
  static std::shared_ptr<const SkillSetScriptable> Shipped();
};
