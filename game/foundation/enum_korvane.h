#pragma once
// The game's shared enumerations.

#include <cstdint>

#include "framework/core/serialization/xml_record.h"

class EnumKorvane {
 public:
  enum class DogSex : std::int32_t { BOY = 0, GIRL = 1, UNDEFINED = 2 };
  // No members 1 and 2.
  enum class CurrencyType : std::int32_t { NONE = 0, SOFTCOIN = 3, HARDCOIN = 4, MONEY = 5 };
  // Also the activity ids of the backend's per-dog timers.
  enum class DogActivities : std::int32_t { FOOD = 0, WATER = 1, WASH = 2, EXERCISE = 3, GIFT = 4 };
  enum class Platforms : std::int32_t { ANDROID = 0, IOS = 1 };

  // Stored by member name.
  friend constexpr auto XmlEnum(DogSex) {
    return Zelvo::Xml::Enum<DogSex>(
        "DogSex", {{DogSex::BOY, "BOY"}, {DogSex::GIRL, "GIRL"}, {DogSex::UNDEFINED, "UNDEFINED"}});
  }
};
