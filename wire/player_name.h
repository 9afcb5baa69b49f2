#pragma once
// The rule for a name a player types (a dog's or their own), held once for
// the game, which checks before it sends, and the backend, which checks what
// it stores: trimmed, 1 to 16 code points of valid UTF-8, no control
// characters and no "<" or ">" (a name is shown inside rich text).

#include <cstddef>
#include <string>
#include <string_view>

namespace wire {

inline constexpr std::size_t kMaxNameCodePoints = 16;
// The most a valid name can take: 16 code points of at most 4 bytes.
inline constexpr std::size_t kMaxNameBytes = kMaxNameCodePoints * 4;

enum class NameProblem { kNone, kEmpty, kTooLong, kInvalidUtf8, kControlCharacter, kAngleBracket };

struct CheckedName {
  std::string name;  // the trimmed name; empty unless the name passed
  NameProblem problem = NameProblem::kNone;
  bool ok() const { return problem == NameProblem::kNone; }
};

CheckedName CheckName(std::string_view typed);

// The problem as an upper-case word ("EMPTY", "TOO_LONG", "INVALID_UTF8",
// "CONTROL_CHARACTER", "ANGLE_BRACKET"; "" for none): the backend's error value.
std::string_view NameProblemText(NameProblem problem);

}  // namespace wire
