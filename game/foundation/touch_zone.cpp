/*
 * Turns touch zones into text and back by scanning one table, so both directions share a single
 * spelling. A zone added to the enum needs a row here and a larger array size, or it prints as a
 * number.
 */
#include "game/foundation/touch_zone.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<std::pair<TouchZone, std::string_view>, 19> kNames{{
    {TouchZone::EARS, "EARS"},
    {TouchZone::NECK, "NECK"},
    {TouchZone::BODY, "BODY"},
    {TouchZone::BACK_LEGS, "BACK_LEGS"},
    {TouchZone::FRONT_LEGS, "FRONT_LEGS"},
    {TouchZone::HEAD, "HEAD"},
    {TouchZone::BUTT, "BUTT"},
    {TouchZone::EAR_L, "EAR_L"},
    {TouchZone::EAR_R, "EAR_R"},
    {TouchZone::TAIL, "TAIL"},
    {TouchZone::BACK_UPPER_LEG_L, "BACK_UPPER_LEG_L"},
    {TouchZone::BACK_LOWER_LEG_L, "BACK_LOWER_LEG_L"},
    {TouchZone::BACK_UPPER_LEG_R, "BACK_UPPER_LEG_R"},
    {TouchZone::BACK_LOWER_LEG_R, "BACK_LOWER_LEG_R"},
    {TouchZone::FRONT_UPPER_LEG_L, "FRONT_UPPER_LEG_L"},
    {TouchZone::FRONT_LOWER_LEG_L, "FRONT_LOWER_LEG_L"},
    {TouchZone::FRONT_UPPER_LEG_R, "FRONT_UPPER_LEG_R"},
    {TouchZone::FRONT_LOWER_LEG_R, "FRONT_LOWER_LEG_R"},
    {TouchZone::NONE, "NONE"},
}};

}  // namespace

std::string TouchZoneName(TouchZone zone) {
  for (const auto& [z, name] : kNames)
    if (z == zone) return std::string(name);
  // A value cast from 42 gives "42", which TouchZoneFromName does not read back.
  return std::to_string(static_cast<int>(zone));
}

bool TouchZoneFromName(std::string_view name, TouchZone& zone) {
  for (const auto& [z, n] : kNames)
    if (n == name) {
      // Written only on a match, so after a false return the caller's zone is unchanged. The match
      // is exact: "head" is refused.
      zone = z;
      return true;
    }
  return false;
}
