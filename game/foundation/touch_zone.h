#pragma once
// The body zones of a dog that touches, soap and water can hit.

#include <string>
#include <string_view>

enum class TouchZone {
  EARS = 0,
  NECK = 1,
  BODY = 2,
  BACK_LEGS = 3,
  FRONT_LEGS = 4,
  HEAD = 5,
  BUTT = 6,
  EAR_L = 7,
  EAR_R = 8,
  TAIL = 9,
  BACK_UPPER_LEG_L = 10,
  BACK_LOWER_LEG_L = 11,
  BACK_UPPER_LEG_R = 12,
  BACK_LOWER_LEG_R = 13,
  FRONT_UPPER_LEG_L = 14,
  FRONT_LOWER_LEG_L = 15,
  FRONT_UPPER_LEG_R = 16,
  FRONT_LOWER_LEG_R = 17,
  NONE = 99999,
};

// The enumerator's name ("HEAD"); the number for a value that names none.
std::string TouchZoneName(TouchZone zone);
// The zone of a name; false for a name that is not one.
bool TouchZoneFromName(std::string_view name, TouchZone& zone);
