// The gift's contents: its exact text, written and read back, and the draw
// from the seeded random sources.

#include "game/care/lootbox.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/math/random.h"
#include "engine/testing/log_capture.h"
#include "framework/core/random_helper.h"

namespace {

// Both sources need the seed: one decides coins, bones and codes, the other the card totals. With
// only one seeded, a gift would not be repeatable.
void Seed(std::uint32_t seed) {
  engine::Random::InitState(seed);
  Zelvo::RandomHelper::Seed(seed);
}

// Sums the cards as given, so in a happy gift this is the doubled number and not the total the
// draw counted to.
int Total(const Lootbox::Cards& cards) {
  int n = 0;
  for (const auto& [code, count] : cards) n += count;
  return n;
}

TEST(LootboxText, IsWrittenExactlyAndReadBack) {
  Lootbox box;
  box.earnedSoftcoins = 24;
  box.earnedHardcoins = 2;
  box.earnedDogCards = {{"DOG_0001", 2}};
  box.earnedCards = {{"SKILL_0007", 1}};
  const std::string text = LootboxToJSON(box, 1, 500);
  EXPECT_EQ(text,
            R"({"dogID":1, "timeGift":500, "softcoins":24, "hardcoins":2, "dogcards":[{"dogCardID":"DOG_0001", )"
            R"("dogCardAmount":2}], "skillcards":[{"skillCardID":"SKILL_0007", "skillCardAmount":1}]})");
  const std::optional<LootboxText> back = ReadLootbox(text);
  ASSERT_TRUE(back);
  // The comparison covers the order of the card entries too, as the lists are vectors.
  EXPECT_EQ(back->box, box);
  EXPECT_EQ(back->dogID, 1);
  EXPECT_EQ(back->timeGift, 500);
  // Written again, it takes the dog and time given to the writer.
  EXPECT_EQ(LootboxToJSON(*JSONToLootbox(text), 3, 77).substr(0, 36), R"({"dogID":3, "timeGift":77, "softcoin)");
}

TEST(LootboxText, EmptyListsAndSeveralEntriesKeepTheirOrder) {
  Lootbox box;
  box.earnedSoftcoins = 10;
  // The codes stand in descending order on purpose of the check: a writer or reader that sorted
  // them would fail here.
  box.earnedCards = {{"SKILL_0007", 2}, {"SKILL_0001", 1}};
  // 63000000000 does not fit in 32 bits, so the text reads back only if the time is parsed at 64
  // bits. Dog 0 is the lowest id the reader takes.
  const std::string text = LootboxToJSON(box, 0, 63000000000);
  EXPECT_NE(text.find(R"("dogcards":[], "skillcards":[{"skillCardID":"SKILL_0007", "skillCardAmount":2}, )"
                      R"({"skillCardID":"SKILL_0001", "skillCardAmount":1}]})"),
            std::string::npos)
      << text;
  const std::optional<Lootbox> back = JSONToLootbox(text);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->earnedDogCards.empty());
  EXPECT_EQ(back->earnedCards, box.earnedCards);
}

TEST(LootboxText, ADamagedTextIsRefusedWithItsReason) {
  const std::string good =
      R"({"dogID":1, "timeGift":500, "softcoins":24, "hardcoins":2, "dogcards":[{"dogCardID":"DOG_0001", "dogCardAmount":2}], "skillcards":[]})";
  // The undamaged text has to read, or the cases below could fail for a reason other than their
  // own damage.
  ASSERT_TRUE(JSONToLootbox(good));
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    // Replaces the first match only. The piece must occur in the text, as replace throws when find
    // returns npos.
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each case does one kind of damage and names a part of the reason it must give. 99999999999
  // fits in 64 bits and so reaches the range check, while -24 and 024 are refused for their form.
  // An escaped quote ends the code early, and the next literal then fails.
  const struct {
    std::string text;
    std::string reason;
  } cases[] = {
      {"", "expected"},
      {good.substr(0, good.size() - 1), "expected"},
      {good + " ", "text after the end"},
      {replaced(", \"timeGift\"", ",\"timeGift\""), "expected"},
      {replaced("\"softcoins\":24", "\"softcoins\":-24"), "softcoins is not a whole number"},
      {replaced("\"softcoins\":24", "\"softcoins\":2.5"), "expected"},
      {replaced("\"softcoins\":24", "\"softcoins\":024"), "softcoins is not a whole number"},
      {replaced("\"hardcoins\":2", "\"hardcoins\":99999999999"), "hardcoins 99999999999 is out of range"},
      {replaced("\"dogCardAmount\":2", "\"dogCardAmount\":0"), "dogCardAmount 0 is out of range"},
      {replaced("DOG_0001", "DOG_0009"), "\"DOG_0009\" is not a card of dogCardID"},
      {replaced("DOG_0001", "SKILL_0001"), "\"SKILL_0001\" is not a card of dogCardID"},
      {replaced("\"dogCardAmount\":2}]", "\"dogCardAmount\":2}, {\"dogCardID\":\"DOG_0001\", \"dogCardAmount\":1}]"),
       "\"DOG_0001\" is there twice"},
      {replaced("\"dogCardID\":\"DOG_0001", "\"dogCardID\":\"DOG_0001\\\""), "expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    EXPECT_FALSE(JSONToLootbox(c.text, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// Dog 0 is the only candidate, so every dog card has the code DOG_0000 although two different
// codes are allowed. The player's level stays at 1.
GiftDraw OneDog(int dogLevel) {
  GiftDraw d;
  d.dogLevel = dogLevel;
  d.adopted = {true, false, false, false};
  return d;
}

TEST(LootboxDraw, BonesStayBelowTheTablesMaximumAtEveryLevel) {
  const struct {
    int level, low, high;
  } cases[] = {{1, 10, 14}, {12, 10, 29}};
  for (const auto& c : cases) {
    std::set<int> bones;
    // The seeds are fixed, so the outcome is the same on each run; 400 of them are enough to meet
    // both ends of the range.
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
      Seed(seed);
      const Lootbox box = DrawLootbox(OneDog(c.level));
      bones.insert(box.earnedSoftcoins);
      EXPECT_EQ(box.earnedHardcoins, 1);
    }
    // A std::set is sorted, so its first and last elements are the smallest and largest bones
    // drawn.
    EXPECT_EQ(*bones.begin(), c.low) << c.level;
    EXPECT_EQ(*bones.rbegin(), c.high) << c.level;
  }
}

TEST(LootboxDraw, AHappyDogDoublesEveryAmountWhileTheTotalsCountUndoubled) {
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    Seed(seed);
    GiftDraw d = OneDog(1);
    d.happy = true;
    const Lootbox box = DrawLootbox(d);
    EXPECT_EQ(box.earnedHardcoins, 2);
    EXPECT_EQ(box.earnedSoftcoins % 2, 0);
    // 20 and 28 are twice the 10 and 14 that level 1 gives undoubled.
    EXPECT_GE(box.earnedSoftcoins, 20);
    EXPECT_LE(box.earnedSoftcoins, 28);
    // D = 1 and S = 1 at level 1: one code each, entered with two cards.
    EXPECT_EQ(box.earnedDogCards, (Lootbox::Cards{{"DOG_0000", 2}}));
    ASSERT_EQ(box.earnedCards.size(), 1u);
    EXPECT_EQ(box.earnedCards[0].second, 2);
  }
}

TEST(LootboxDraw, TheFirstGiftBringsTheFirstUpgradesCardsWhateverTheLevel) {
  for (const int level : {1, 9, 12}) {
    Seed(static_cast<std::uint32_t>(level));
    GiftDraw d = OneDog(level);
    d.tutorialGift = false;
    // With one code and one card added a round, the count equals the total. A 2 therefore shows
    // the requirement was used and not the fallback of 4, and that the dog's level had no
    // influence.
    EXPECT_EQ(DrawLootbox(d).earnedDogCards, (Lootbox::Cards{{"DOG_0000", 2}})) << level;
  }
}

TEST(LootboxDraw, CodesComeFromAdoptedDogsAndTheSkillsThePlayersLevelUnlocks) {
  std::set<std::string> dogCodes, skillCodes;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    Seed(seed);
    GiftDraw d = OneDog(12);
    d.adopted = {false, true, false, true};
    d.playerLevel = 12;
    const Lootbox box = DrawLootbox(d);
    EXPECT_LE(box.earnedDogCards.size(), 2u);
    EXPECT_LE(box.earnedCards.size(), 2u);
    EXPECT_GE(Total(box.earnedDogCards), 1);
    // New codes enter with one card here, so the count cannot pass the drawn total.
    EXPECT_LE(Total(box.earnedDogCards), 2);
    EXPECT_EQ(Total(box.earnedCards), 2);
    for (const auto& [code, n] : box.earnedDogCards) dogCodes.insert(code);
    for (const auto& [code, n] : box.earnedCards) skillCodes.insert(code);
  }
  // Comparing whole sets catches both a code that should not be drawn and one that never is.
  EXPECT_EQ(dogCodes, (std::set<std::string>{"DOG_0001", "DOG_0003"}));
  EXPECT_EQ(skillCodes, (std::set<std::string>{"SKILL_0001", "SKILL_0007"}));
}

TEST(LootboxDraw, TheSameSeedsDrawTheSameGift) {
  GiftDraw d = OneDog(10);
  d.adopted = {true, true, true, true};
  Seed(42);
  const Lootbox first = DrawLootbox(d);
  // Without seeding again, the second draw would go on from where the first left both sources.
  Seed(42);
  EXPECT_EQ(DrawLootbox(d), first);
}

TEST(LootboxDraw, NoAdoptedDogGivesNoDogCardsAndSaysSo) {
  // The capture has to exist before the draw, which logs the warning.
  engine::LogCapture log;
  Seed(3);
  GiftDraw d = OneDog(1);
  // An empty vector leaves no candidate, so no code is chosen. The warning appears because the dog
  // card total at level 1 is above 0; a total of 0 would return before it. Skill cards are still
  // dealt.
  d.adopted.clear();
  const Lootbox box = DrawLootbox(d);
  EXPECT_TRUE(box.earnedDogCards.empty());
  EXPECT_EQ(Total(box.earnedCards), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no dog card to give"));
}

}  // namespace
