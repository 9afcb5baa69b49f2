#pragma once
// The account's economy ledger: what the backend itself recorded that the
// player is due, and what the player owns but has not used. Grants of the
// client (GRANT_SOFTCOIN, GRANT_ELO, ADD_VICTORY, ...) only draw on it; an
// amount it does not cover is refused. It lives in Account::economy, which
// the client never sees:
//
//   "matches"    the last few matches of the account: the rating booked at
//                the start, and once the relay reported the results the
//                rating, victory, place and bones still to be drawn
//   "matchDay"   match bones booked this server day (the daily limit)
//   "adCredits"  rewarded ads the ad network signed and nothing drew yet
//   "care"       care bones paid this server day and since the last care
//                report, and the base of the ad bonus that report opened
//   "tutorial"   the tutorials' one-time grants already drawn, and the dog
//                and level the gift tutorial tops up (set by the first gift)
//   "goods"      virtual goods bought and not yet consumed, by short code
//   "adoptions"  breeds whose shelter good was consumed and not yet unlocked
//   "firstDog"   the free first dog was taken
//   "gifts"      by dog id: the server day of its last loot box
//   "shop"       the rotation slot last recorded and whether its offers came

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/account.h"
#include "server/economy_tables.h"

namespace server {

// Whether the account's script data holds dog id as an unlocked dog.
bool IsDogUnlocked(const Account& account, std::int64_t dogId);
// Whether it holds any unlocked dog.
bool AnyDogUnlocked(const Account& account);

class Ledger {
 public:
  Ledger(Account& account, std::int64_t nowMs, const economy::AdMultipliers& multipliers);

  // --- Matches (booked by the relay's reports, once per account and match) ---
  // Books the start's rating change (-18) on the account.
  void BookMatchStart(const std::string& matchId);
  // Records what a place is due. bookStart: the start was never reported, so
  // its change is booked now. place 1..4, bonesticks already range-checked.
  void BookMatchResult(const std::string& matchId, int place, std::int64_t bonesticks, bool bookStart);
  // The client's rating grant: the start's -18 (already booked: only
  // acknowledged) or the rest of a reported place. False: nothing due.
  bool DrawRating(std::int64_t amount);
  bool DrawVictory();
  bool DrawPosition(std::int64_t place);

  // --- Bones ---
  // A soft-coin grant drawn, in this order, from: a match's pay or its
  // rewarded-ad bonus of exactly this amount, the first tutorial's gift, a
  // care payout (an owned dog's, under the caps of a payout, a report and a
  // day), the rewarded-ad bonus of the last care report, the gift
  // tutorial's top-up (at most tutorialTopUp), part of a match's pay or of
  // its ad bonus. Zero is always granted, and changes nothing.
  bool DrawBones(std::int64_t amount, std::int64_t tutorialTopUp);
  // The pay this account's booked result of this match holds: two devices
  // can each count the same bonestick, and the relay's count is the one
  // booked. The client's own count can only lower it. Nothing for a match
  // it was not booked in, or whose pay was drawn already.
  std::optional<std::int64_t> DrawMatchPay(const std::string& matchId, std::int64_t counted);
  void AddAdCredit(const std::string& rewardId);
  // A new care report of an owned dog (0 food, 1 water, 2 wash, 3 exercise):
  // it opens the next allowance, and the ad bonus of its activity, whose base
  // is the bones of the interval it closed (not yet in a drawn bonus) and
  // those paid after it up to the claim.
  void NoteCareReport(std::int64_t activity);

  // --- Tutorial grants, once per account ---
  bool TakeTutorial(const char* grant);
  // Victories the gift tutorial gives (up to the gift's three), counted.
  bool TakeTutorialVictory();
  // The dog the gift tutorial tops up to its next level's needs, and the
  // level those needs are of: the dog of the account's first loot box at its
  // level then, until that dog's next upgrade.
  struct GiftTopUp {
    std::int64_t dogId, level;
  };
  std::optional<GiftTopUp> TutorialTopUp() const;
  void EndTutorialTopUp(std::int64_t upgradedDogId);

  // --- Goods ---
  std::int64_t Owned(const std::string& shortCode) const;
  void AddGood(const std::string& shortCode);
  bool TakeGood(const std::string& shortCode);
  const nlohmann::json& Goods() const;
  void AddAdoption(int dogId);
  bool HasAdoption(int dogId) const;
  bool TakeAdoption(int dogId);
  // The free first dog, once.
  bool TakeFirstDog();

  // --- Gifts ---
  // Whether any loot box was credited to the account.
  bool AnyGift() const;
  std::optional<std::int64_t> GiftDay(std::int64_t dogId) const;
  // Books a loot box of the dog, of level dogLevel, on this server day; the
  // account's first one names the gift tutorial's top-up.
  void BookGift(std::int64_t dogId, std::int64_t dogLevel);

  // --- Shop and shelter rotation ---
  // The slot's key (year, month, day, slot) once recorded; whether its offers were reported.
  std::optional<std::string> Slot() const;
  void SetSlot(const std::string& key);
  bool SlotReported() const;
  void SetSlotReported();

  std::int64_t Today() const { return economy::ServerDay(nowMs_); }

 private:
  nlohmann::json& Group(const char* name, nlohmann::json fallback);
  nlohmann::json& Matches();
  nlohmann::json* Match(const std::string& matchId);
  nlohmann::json& DayCounter(const char* group);
  bool TakeAdCredit(std::int64_t notBeforeMs);
  std::int64_t CareFactor(std::int64_t activity) const;

  Account& account_;
  std::int64_t nowMs_;
  economy::AdMultipliers multipliers_;
};

}  // namespace server
