#pragma once
// The price tables of the path search: nine named prices per table. Lookups
// by name are for readers; the search prices by entry, which is an index.

#include <array>
#include <climits>
#include <optional>
#include <string_view>

enum class CostEntry {
  NO_OWNER,
  OWNER_IS_PLAYER,
  OTHER_OWNER,
  RIVAL_OWNER,
  GRASS_NO_OWNER,
  GRASS_IS_PLAYER,
  GRASS_OTHER_OWNER,
  GRASS_RIVAL_OWNER,
  NON_WALKABLE,
};

class CostTable {
 public:
  static constexpr int kEntries = 9;
  static constexpr std::array<std::string_view, kEntries> kNames{
      "NO_OWNER",          "OWNER_IS_PLAYER", "OTHER_OWNER",       "RIVAL_OWNER", "GRASS_NO_OWNER",
      "GRASS_IS_PLAYER",   "GRASS_OTHER_OWNER", "GRASS_RIVAL_OWNER", "NON_WALKABLE"};

  // The eight prices in entry order; "NON_WALKABLE" is always the largest int.
  constexpr CostTable(int noOwner, int ownerIsPlayer, int otherOwner, int rivalOwner, int grassNoOwner,
                      int grassIsPlayer, int grassOtherOwner, int grassRivalOwner)
      : prices_{noOwner,       ownerIsPlayer,   otherOwner,      rivalOwner, grassNoOwner,
                grassIsPlayer, grassOtherOwner, grassRivalOwner, INT_MAX} {}

  constexpr int operator[](CostEntry entry) const { return prices_[static_cast<std::size_t>(entry)]; }
  // The price of a named entry; nothing for a name the tables do not have.
  constexpr std::optional<int> at(std::string_view name) const {
    for (std::size_t i = 0; i < kNames.size(); ++i)
      if (kNames[i] == name) return prices_[i];
    return std::nullopt;
  }
  static constexpr std::size_t size() { return kEntries; }

 private:
  std::array<int, kEntries> prices_;
};
