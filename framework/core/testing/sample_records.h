/*
 * Models a nested save record for the stored-data codec: RecordSample holds dogs, which in turn
 * hold cards, feelings and needs. Each struct describes itself to the codec through a static
 * XmlMembers table, and each enum through an XmlEnum overload. The tables are kept by hand, so a
 * new member needs both its declaration and an entry. Defaulted comparisons let a loaded record be
 * checked as a whole against the saved one.
 */
#pragma once
// Records that exercise every kind of member the codec knows. Used by the
// codec's tests, its benchmark and its fuzz target.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/date_time.h"
#include "framework/core/serialization/xml_record.h"

namespace Zelvo::Samples {

enum class Sex { MALE, FEMALE };
// The parameter has no name because only its type matters: it selects this overload over the one
// for Need.
constexpr auto XmlEnum(Sex) {
  return Xml::Enum<Sex>("Sex", {{Sex::MALE, "MALE"}, {Sex::FEMALE, "FEMALE"}});
}

// NONE comes first and so has the value 0, which is what a value-initialised Need holds.
enum class Need { NONE, HUNGRY, THIRSTY, DIRTY, OUT_OF_FIT };
constexpr auto XmlEnum(Need) {
  return Xml::Enum<Need>("Need", {{Need::NONE, "NONE"},
                                  {Need::HUNGRY, "HUNGRY"},
                                  {Need::THIRSTY, "THIRSTY"},
                                  {Need::DIRTY, "DIRTY"},
                                  {Need::OUT_OF_FIT, "OUT_OF_FIT"}});
}

struct CardSample {
  int id = 0;
  bool unlocked = false;
  // A default other than 0 shows whether a card loaded without this element kept its default or
  // was zeroed.
  int level = 1;

  bool operator==(const CardSample&) const = default;
  static constexpr auto XmlMembers() {
    return Xml::Record<CardSample>("CardSample")
        .Field("id", &CardSample::id)
        .Field("unlocked", &CardSample::unlocked)
        .Field("level", &CardSample::level);
  }
};

struct FeelingsSample {
  float love = 0.5f;
  float joy = 0.5f;
  double discipline = 0.25;

  // Floating-point members compare exactly, so a NaN makes a record unequal even to itself.
  // ExerciseLoad compares stored texts instead.
  bool operator==(const FeelingsSample&) const = default;
  static constexpr auto XmlMembers() {
    return Xml::Record<FeelingsSample>("FeelingsSample")
        .Field("love", &FeelingsSample::love)
        .Field("joy", &FeelingsSample::joy)
        .Field("discipline", &FeelingsSample::discipline);
  }
};

struct DogSample {
  int id = 0;
  bool adopted = false;
  std::string name;
  Sex sex = Sex::MALE;
  int level = 1;
  std::vector<CardSample> cards;
  FeelingsSample feelings;
  std::vector<Need> needs;
  DateTime lastGift;
  std::int64_t victories = 0;

  bool operator==(const DogSample&) const = default;
  // The element names are plain strings, separate from the member names: renaming a member leaves
  // the stored name as it was, and changing a string changes the stored format.
  static constexpr auto XmlMembers() {
    return Xml::Record<DogSample>("DogSample")
        .Field("id", &DogSample::id)
        .Field("adopted", &DogSample::adopted)
        .Field("name", &DogSample::name)
        .Field("sex", &DogSample::sex)
        .Field("level", &DogSample::level)
        .Field("cards", &DogSample::cards)
        .Field("feelings", &DogSample::feelings)
        .Field("needs", &DogSample::needs)
        .Field("lastGift", &DogSample::lastGift)
        .Field("victories", &DogSample::victories);
  }
};

// A base type whose members are stored before the derived type's.
struct AccountSample {
  std::string DisplayName = "Player";
  // No value and an empty string are different states, and the comparison tells them apart.
  std::optional<std::string> Password;

  bool operator==(const AccountSample&) const = default;
  static constexpr auto XmlMembers() {
    return Xml::Record<AccountSample>("AccountSample")
        .Field("DisplayName", &AccountSample::DisplayName)
        .Field("Password", &AccountSample::Password);
  }
};

struct RecordSample : AccountSample {
  int SoftCoins = 100;
  std::int64_t LastSeen = 0;
  // Values up to 4294967295 fit here, beyond the range of int.
  std::uint32_t Flags = 0;
  float Volume = 1.0f;
  double Precise = 0;
  bool FirstRun = true;
  std::vector<DogSample> DogsData;
  std::vector<int> ShelterSequence;
  std::vector<std::string> Tags;
  std::vector<std::vector<int>> Grid;
  std::vector<DateTime> Dates;
  std::vector<float> Floats;
  // Holds its own copy of a dog, not a link into DogsData, so changing one leaves the other alone.
  std::optional<DogSample> Selected;
  DateTime Created;

  // A read-write property: stored after the fields.
  int Elo() const { return elo_; }
  void SetElo(int v) { elo_ = v; }

  // Covers the AccountSample base and the private elo_ too, so a lost base member or property
  // shows up as a difference.
  bool operator==(const RecordSample&) const = default;
  // Base brings in the inherited members, and Elo goes through its getter and setter instead of a
  // member pointer.
  static constexpr auto XmlMembers() {
    return Xml::Record<RecordSample>("RecordSample")
        .Base<AccountSample>()
        .Field("SoftCoins", &RecordSample::SoftCoins)
        .Field("LastSeen", &RecordSample::LastSeen)
        .Field("Flags", &RecordSample::Flags)
        .Field("Volume", &RecordSample::Volume)
        .Field("Precise", &RecordSample::Precise)
        .Field("FirstRun", &RecordSample::FirstRun)
        .Field("DogsData", &RecordSample::DogsData)
        .Field("ShelterSequence", &RecordSample::ShelterSequence)
        .Field("Tags", &RecordSample::Tags)
        .Field("Grid", &RecordSample::Grid)
        .Field("Dates", &RecordSample::Dates)
        .Field("Floats", &RecordSample::Floats)
        .Field("Selected", &RecordSample::Selected)
        .Field("Created", &RecordSample::Created)
        .Property("Elo", &RecordSample::Elo, &RecordSample::SetElo);
  }

 private:
  int elo_ = 1000;
};

}  // namespace Zelvo::Samples
