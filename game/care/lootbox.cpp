/*
 * Turns a dog's gift into one exact line of text, reads such a line back, and draws new gifts from
 * the level tables. The writer and the reader hold the form separately, so a change to a key, a
 * space or the member order has to be made in both. Reading runs a cursor over the text and ends
 * at the first mismatch with a reason and a position. The draw settles the amounts first, then
 * picks card codes and deals cards to them, taking its random numbers in a fixed order so that
 * equal seeds give equal gifts.
 */
#include "game/care/lootbox.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "framework/core/random_helper.h"
#include "game/foundation/global_variables.h"

// ---- the record ----

void Lootbox::AddCards(Cards& cards, std::string_view code, int n) {
  // A linear search keeps the entries in the order they came: adding 1 to a held {A 2, B 1} under
  // A gives {A 3, B 1}, with A still first.
  for (auto& [held, count] : cards)
    if (held == code) {
      count += n;
      return;
    }
  cards.emplace_back(std::string(code), n);
}

int Lootbox::CountOf(const Cards& cards, std::string_view code) {
  // Zero doubles as "not held", for ReadCards and DrawCards alike, so an entry must have a count
  // of at least 1.
  for (const auto& [held, count] : cards)
    if (held == code) return count;
  return 0;
}

// ---- the text ----

namespace {

void WriteCards(std::string& out, const Lootbox::Cards& cards, const char* idKey, const char* amountKey) {
  out += '[';
  bool first = true;
  for (const auto& [code, count] : cards) {
    if (!first) out += ", ";
    first = false;
    // The code is written without escaping, so it must not contain a double quote: Reader::Code
    // ends at the first one.
    out += std::string("{\"") + idKey + "\":\"" + code + "\", \"" + amountKey + "\":" + std::to_string(count) + "}";
  }
  out += ']';
}

// Reads the exact form, left to right; the first thing out of place stops it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool Literal(std::string_view expected) {
    // The cursor moves only over text already matched and so never passes the end, which keeps
    // substr from throwing. Near the end substr gives a shorter piece, which simply compares
    // unequal.
    if (text_.substr(at_, expected.size()) != expected) return Fail("\"" + std::string(expected) + "\" expected");
    at_ += expected.size();
    return true;
  }
  // A whole number in [min, max], written as the writer writes one.
  bool Number(std::int64_t& out, std::int64_t min, std::int64_t max, std::string_view what) {
    const char* begin = text_.data() + at_;
    const char* end = text_.data() + text_.size();
    std::int64_t value = 0;
    // from_chars skips no white space and takes no plus sign. It stops at the first character that
    // is no digit, so "2.5" yields 2 here and the next Literal refuses ".5". A value too large for
    // 64 bits sets ec and is reported as not a whole number.
    const auto [stop, ec] = std::from_chars(begin, end, value);
    const std::size_t length = static_cast<std::size_t>(stop - begin);
    // No sign, no leading zero (the writer writes neither).
    if (ec != std::errc{} || length == 0 || *begin == '-' || (*begin == '0' && length > 1))
      return Fail(std::string(what) + " is not a whole number");
    if (value < min || value > max) return Fail(std::string(what) + " " + std::to_string(value) + " is out of range");
    out = value;
    at_ += length;
    return true;
  }
  // The text up to the next double quote.
  bool Code(std::string& out) {
    const std::size_t close = text_.find('"', at_);
    if (close == std::string_view::npos) return Fail("a card code is not closed");
    // The cursor stays on the closing quote, because the literal that follows a code begins with
    // it.
    out = std::string(text_.substr(at_, close - at_));
    at_ = close;
    return true;
  }
  bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool AtEnd() const { return at_ == text_.size(); }
  // Keeps the first reason and returns false, so a check can fail and report in one expression.
  bool Fail(std::string why) {
    if (why_.empty()) why_ = std::move(why) + " at character " + std::to_string(at_);
    return false;
  }
  const std::string& Why() const { return why_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::string why_;
};

template <class Table>
bool IsCodeOf(const Table& table, std::string_view code) {
  return std::any_of(table.begin(), table.end(), [&](const auto& entry) { return entry.second == code; });
}

bool ReadCards(Reader& r, Lootbox::Cards& out, const char* idKey, const char* amountKey,
               const std::map<int, std::string>& codes) {
  if (!r.Literal("[")) return false;
  bool first = true;
  // Each round consumes a whole entry or returns, so a cut text cannot loop. A comma before the
  // first entry or after the last one is refused, since an entry has to follow every separator.
  while (!r.Peek(']')) {
    if (!first && !r.Literal(", ")) return false;
    first = false;
    std::string code;
    std::int64_t count = 0;
    if (!r.Literal(std::string("{\"") + idKey + "\":\"") || !r.Code(code) ||
        !r.Literal(std::string("\", \"") + amountKey + "\":") || !r.Number(count, 1, INT_MAX, amountKey) ||
        !r.Literal("}"))
      return false;
    // The entry is already consumed when these two checks run, so the position in their reason is
    // the one just after its closing brace.
    if (!IsCodeOf(codes, code)) return r.Fail("\"" + code + "\" is not a card of " + idKey);
    // This finds a repeated code only because Number has refused counts below 1.
    if (Lootbox::CountOf(out, code) != 0) return r.Fail("\"" + code + "\" is there twice");
    out.emplace_back(std::move(code), static_cast<int>(count));
  }
  return r.Literal("]");
}

}  // namespace

// Amounts are written unchecked. ReadLootbox takes back only dog, time, bones and coins of 0 or
// more, and card counts of 1 or more.
std::string LootboxToJSON(const Lootbox& lootbox, int dogID, std::int64_t timeGift) {
  std::string out = "{\"dogID\":" + std::to_string(dogID) + ", \"timeGift\":" + std::to_string(timeGift) +
                    ", \"softcoins\":" + std::to_string(lootbox.earnedSoftcoins) +
                    ", \"hardcoins\":" + std::to_string(lootbox.earnedHardcoins) + ", \"dogcards\":";
  WriteCards(out, lootbox.earnedDogCards, "dogCardID", "dogCardAmount");
  out += ", \"skillcards\":";
  WriteCards(out, lootbox.earnedCards, "skillCardID", "skillCardAmount");
  out += '}';
  return out;
}

std::optional<Lootbox> JSONToLootbox(std::string_view json, std::string* why) {
  std::optional<LootboxText> read = ReadLootbox(json, why);
  if (!read) return std::nullopt;
  return std::move(read->box);
}

std::optional<LootboxText> ReadLootbox(std::string_view json, std::string* why) {
  Reader r(json);
  Lootbox box;
  std::int64_t dog = 0, time = 0, bones = 0, coins = 0;
  // The && chain follows the member order of the text and stops at the first failure, so the
  // cursor still stands where the reason was found.
  const bool read = r.Literal("{\"dogID\":") && r.Number(dog, 0, INT_MAX, "dogID") &&
                    r.Literal(", \"timeGift\":") && r.Number(time, 0, INT64_MAX, "timeGift") &&
                    r.Literal(", \"softcoins\":") && r.Number(bones, 0, INT_MAX, "softcoins") &&
                    r.Literal(", \"hardcoins\":") && r.Number(coins, 0, INT_MAX, "hardcoins") &&
                    r.Literal(", \"dogcards\":") &&
                    ReadCards(r, box.earnedDogCards, "dogCardID", "dogCardAmount", GlobalVariables::DogCards) &&
                    r.Literal(", \"skillcards\":") &&
                    ReadCards(r, box.earnedCards, "skillCardID", "skillCardAmount", GlobalVariables::Cards) &&
                    r.Literal("}") && (r.AtEnd() || r.Fail("text after the end"));
  if (!read) {
    // The reason is written on failure only; after a successful read the caller's string is as it
    // was.
    if (why) *why = r.Why();
    return std::nullopt;
  }
  // The INT_MAX limits given to Number make these narrowing casts lossless. The time stays 64 bits
  // wide.
  box.earnedSoftcoins = static_cast<int>(bones);
  box.earnedHardcoins = static_cast<int>(coins);
  return LootboxText{std::move(box), static_cast<int>(dog), time};
}

// ---- the draw ----

namespace {

// A level without a row counts as 0. With both bounds missing, the gift gets no coins, bones or
// cards of that sort, and DrawCards returns without a warning.
int At(const GlobalVariables::LevelTable& table, int level) {
  return GlobalVariables::TryGetValue(table, level).value_or(0);
}

// Steps 5 and 7: at least one pick, then picks until `most` codes are
// chosen or none is left. No pick from an empty list.
std::vector<std::string> ChooseCodes(std::vector<std::string> candidates, int most) {
  std::vector<std::string> chosen;
  // The test comes after the pick, so a `most` of 0 or less still chooses one code when there is a
  // candidate.
  do {
    if (candidates.empty()) break;
    const int i = engine::Random::Range(0, static_cast<int>(candidates.size()));
    chosen.push_back(std::move(candidates[static_cast<std::size_t>(i)]));
    // Erasing the picked entry keeps a code from being chosen twice and removes the emptied string
    // left by the move.
    candidates.erase(candidates.begin() + i);
  } while (static_cast<int>(chosen.size()) < most);
  return chosen;
}

// Steps 6 and 7: cards of the chosen codes until the undoubled count reaches total.
void DrawCards(Lootbox::Cards& out, const std::vector<std::string>& chosen, int total, int minToAdd, bool happy,
               const char* kind) {
  if (total <= 0) return;
  if (chosen.empty()) {
    engine::Log::Warning(std::string("GiftActivity::AskGiftBox: no ") + kind + " card to give; the gift has none");
    return;
  }
  // A code enters with at least one card, or the count could never grow.
  const int first = std::max(1, minToAdd);
  // The count can pass the total when a new code enters with several cards: total 3 and minToAdd 2
  // with two codes may give 2 + 2 = 4.
  int counted = 0;
  while (counted < total) {
    const std::string& code = chosen[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(chosen.size())))];
    if (Lootbox::CountOf(out, code) != 0) {
      // Only the cards are doubled, not the count: a happy gift with total 3 and minToAdd 1 ends
      // with 6 cards.
      Lootbox::AddCards(out, code, happy ? 2 : 1);
      counted += 1;
    } else {
      Lootbox::AddCards(out, code, happy ? first * 2 : first);
      counted += first;
    }
  }
}

}  // namespace

// The order of the draws is part of the result. Moving, adding or skipping one changes what a
// given seed produces in the later steps that use the same source.
Lootbox DrawLootbox(const GiftDraw& d) {
  const int L = d.dogLevel;
  Lootbox box;
  // 2. The engine's draws give the lower bound when the bounds are equal.
  box.earnedHardcoins = engine::Random::Range(At(GlobalVariables::GiftMinCoins, L), At(GlobalVariables::GiftMaxCoins, L));
  box.earnedSoftcoins = engine::Random::Range(At(GlobalVariables::GiftMinBones, L), At(GlobalVariables::GiftMaxBones, L));
  // Doubling after the draw makes happy amounts even: 10 to 14 bones become 20, 22, 24, 26 or 28.
  if (d.happy) {
    box.earnedHardcoins *= 2;
    box.earnedSoftcoins *= 2;
  }
  // 3. Both bounds included.
  const int skillCards =
      Zelvo::RandomHelper::IntInterval(At(GlobalVariables::GiftMinCards, L), At(GlobalVariables::GiftMaxCards, L) + 1);
  // Drawn even for the first gift, which then replaces the value, so RandomHelper advances equally
  // in both cases. The replacement falls back to 4 when the table has no row for level 1 or the
  // row holds no number.
  int dogCards = Zelvo::RandomHelper::IntInterval(At(GlobalVariables::GiftMinDogCards, L),
                                                  At(GlobalVariables::GiftMaxDogCards, L) + 1);
  // 4. The first gift brings what the first upgrade needs.
  if (!d.tutorialGift)
    dogCards = GlobalVariables::TryGetValue(GlobalVariables::DogNextLevelCardRequeriments, 1).value_or(std::nullopt).value_or(4);
  // 5, 6. Dog cards of the adopted dogs, in the table's order.
  std::vector<std::string> dogCodes;
  // Ids beyond the end of `adopted` count as not adopted, so the vector may be shorter than the
  // table.
  for (const auto& [id, code] : GlobalVariables::DogCards)
    if (id >= 0 && static_cast<std::size_t>(id) < d.adopted.size() && d.adopted[static_cast<std::size_t>(id)])
      dogCodes.push_back(code);
  DrawCards(box.earnedDogCards, ChooseCodes(std::move(dogCodes), d.maxDogDifferentCards), dogCards, d.minDogCardsToAdd,
            d.happy, "dog");
  // 7. Skill cards the player's level unlocks.
  std::vector<std::string> skillCodes;
  for (const auto& [code, level] : GlobalVariables::CardsLevelUnlocked)
    if (level <= d.playerLevel) skillCodes.push_back(code);
  // These picks use the same engine source as the dog cards, so the number of dog picks made
  // before shifts which skills a seed gives.
  DrawCards(box.earnedCards, ChooseCodes(std::move(skillCodes), d.maxDifferentCards), skillCards, d.minCardsToAdd,
            d.happy, "skill");
  return box;
}
