#pragma once
// A dog's gift: bones, coins, dog cards and skill cards, as drawn, sent to
// the backend and kept in the record until every item was shown. The text
// form is our own and exact (the backend reads it, the record keeps it):
//
//   {"dogID":1, "timeGift":500, "softcoins":24, "hardcoins":2,
//    "dogcards":[{"dogCardID":"DOG_0001", "dogCardAmount":2}],
//    "skillcards":[{"skillCardID":"SKILL_0007", "skillCardAmount":1}]}
//
// on one line: a colon with no space after a key, a comma and one space
// between members and between array elements, no other white space.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Lootbox {
 public:
  // Card code -> count, in the order the codes entered the gift, which is
  // the order they are shown in.
  using Cards = std::vector<std::pair<std::string, int>>;

  int earnedSoftcoins = 0;
  int earnedHardcoins = 0;
  Cards earnedDogCards;
  Cards earnedCards;

  bool operator==(const Lootbox&) const = default;

  // Adds n cards of a code: a new entry at the end, or more of one held.
  static void AddCards(Cards& cards, std::string_view code, int n);
  // The count of a code; 0 when the gift has none.
  static int CountOf(const Cards& cards, std::string_view code);
};

// The text of a gift from dog dogID, stamped timeGift (whole seconds of the
// backend's clock since 0001-01-01).
std::string LootboxToJSON(const Lootbox& lootbox, int dogID, std::int64_t timeGift);

// A text as LootboxToJSON writes it, read back; dogID and timeGift are
// checked for form only. Nothing, with the reason in why, for any other
// text: another spacing, a number that is not a whole number in range, a
// count below 1, a code that is not a card of its kind, a code twice.
std::optional<Lootbox> JSONToLootbox(std::string_view json, std::string* why = nullptr);
// The same, with the dog and the time it was written with.
struct LootboxText {
  Lootbox box;
  int dogID = 0;
  std::int64_t timeGift = 0;
};
std::optional<LootboxText> ReadLootbox(std::string_view json, std::string* why = nullptr);

// The draw of a gift, in the order of its steps. Coins, bones and the
// picks of codes come from the engine's random source, the card totals
// from RandomHelper.
struct GiftDraw {
  int dogLevel = 1;
  int playerLevel = 1;
  // The dog's feeling is HAPPY: every amount doubled, the totals counted undoubled.
  bool happy = false;
  // The account's first gift was granted; before it the dog cards are the
  // first upgrade's requirement.
  bool tutorialGift = true;
  // By dog id: the dog is adopted.
  std::vector<bool> adopted;
  // The gift's authored counts.
  int maxDogDifferentCards = 2;
  int maxDifferentCards = 2;
  int minDogCardsToAdd = 1;
  int minCardsToAdd = 1;
};
Lootbox DrawLootbox(const GiftDraw& draw);
