#pragma once
// The skill numbers. The same numbers travel in packets and bus events and
// name the skill cards, so they never change. They live here, below the
// online client and the match, so that the client's check of a received skill
// id and the match's skills count the same list.

#include <optional>
#include <string_view>

enum class Skill_ID : int {
  WHISTLE = 0,
  FAKE_STICKBONE = 1,
  SUPER_GLORP = 2,
  SPOOKY_HOWL = 3,
  MEGA_FART = 4,
  TURBO_CHARGE = 5,
  CAT = 6,
  GREEN_BALL = 7,
};

inline constexpr int kSkillIdCount = 8;

// The id a number names, if any.
constexpr std::optional<Skill_ID> SkillIdFromInt(int value) {
  if (value < 0 || value >= kSkillIdCount) return std::nullopt;
  return static_cast<Skill_ID>(value);
}

constexpr std::string_view SkillIdName(Skill_ID id) {
  switch (id) {
    case Skill_ID::WHISTLE: return "WHISTLE";
    case Skill_ID::FAKE_STICKBONE: return "FAKE_STICKBONE";
    case Skill_ID::SUPER_GLORP: return "SUPER_GLORP";
    case Skill_ID::SPOOKY_HOWL: return "SPOOKY_HOWL";
    case Skill_ID::MEGA_FART: return "MEGA_FART";
    case Skill_ID::TURBO_CHARGE: return "TURBO_CHARGE";
    case Skill_ID::CAT: return "CAT";
    case Skill_ID::GREEN_BALL: return "GREEN_BALL";
  }
  return "";
}
