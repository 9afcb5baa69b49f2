#pragma once
// The player record: the one thing the game stores on the phone. It holds
// the sign-in account, the local settings, a mirror of the player's account
// data on the backend (progress, currencies, dogs, skill cards, shelter and
// shop offers, last match places) and local counters and once-flags.
//
// The stored form is the codec's XML (root element GameData, one element
// per member in declaration order). A record written by one build must be
// read by the next: members are only ever added at the end.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/callback.h"
#include "framework/core/date_time.h"
#include "framework/core/serialization/xml_record.h"
#include "game/foundation/dog_feelings.h"
#include "game/foundation/dog_health.h"
#include "game/foundation/enum_korvane.h"

class DogList;

namespace Data {

// One dog of the catalogue as the player has it, adopted or not.
class PlayerDogData {
 public:
  int id = INT_MAX;
  bool adopted = false;
  int level = 1;
  int cards = 0;
  std::string name;
  EnumKorvane::DogSex sex = EnumKorvane::DogSex::BOY;
  DogFeelings feelingsState;
  DogHealth healthState;
  int victories = 0;
  Zelvo::DateTime lastGiftTime;

  PlayerDogData() = default;
  PlayerDogData(int dogID, std::string dogName, int dogLevel, int dogCards, EnumKorvane::DogSex dogSex,
                int numVictories, Zelvo::DateTime giftTime)
      : id(dogID),
        level(dogLevel),
        cards(dogCards),
        name(std::move(dogName)),
        sex(dogSex),
        victories(numVictories),
        lastGiftTime(giftTime) {}

  bool operator==(const PlayerDogData&) const = default;

  static constexpr auto XmlMembers() {
    return Zelvo::Xml::Record<PlayerDogData>("PlayerDogData")
        .Field("id", &PlayerDogData::id)
        .Field("adopted", &PlayerDogData::adopted)
        .Field("level", &PlayerDogData::level)
        .Field("cards", &PlayerDogData::cards)
        .Field("name", &PlayerDogData::name)
        .Field("sex", &PlayerDogData::sex)
        .Field("feelingsState", &PlayerDogData::feelingsState)
        .Field("healthState", &PlayerDogData::healthState)
        .Field("victories", &PlayerDogData::victories)
        .Field("lastGiftTime", &PlayerDogData::lastGiftTime);
  }
};

// One skill card.
class PlayerCardData {
 public:
  int id = INT_MAX;
  bool unlocked = false;
  int level = 1;

  PlayerCardData() = default;
  PlayerCardData(int cardID, bool cardUnlocked, int cardLevel)
      : id(cardID), unlocked(cardUnlocked), level(cardLevel) {}

  bool operator==(const PlayerCardData&) const = default;

  static constexpr auto XmlMembers() {
    return Zelvo::Xml::Record<PlayerCardData>("PlayerCardData")
        .Field("id", &PlayerCardData::id)
        .Field("unlocked", &PlayerCardData::unlocked)
        .Field("level", &PlayerCardData::level);
  }
};

class GameData {
 public:
  std::optional<std::string> Username;
  // Plain here; stored only in protected form (see protected_password.h).
  std::optional<std::string> Password;
  float MasterVolume = 1;
  float MasterVolumeDB = 0;
  bool Music = true;
  bool SoundFX = true;
  bool VisualFX = true;
  std::string DisplayName;
  int SelectedDog = 0;
  std::int64_t XPPoints = 0;
  std::int64_t EloPoints = 0;
  std::int64_t SoftCurrency = 0;
  std::int64_t HardCurrency = 0;
  std::optional<std::string> CountryCode;
  bool LeftHanded = true;
  Zelvo::DateTime lastDayBonesticks;
  int bonesticksGainsToday = 0;
  int InterstitialCount = 0;
  std::vector<PlayerDogData> DogsData;
  std::vector<PlayerCardData> CardsData;
  Zelvo::DateTime InstallationTime;
  bool Analytics_First_Action = false;
  bool Analytics_FirstSession_Sent = false;
  bool Analytics_First_Product_Bought = false;
  bool Analytics_First_Product_Bought_RealMoney = false;
  bool Analytics_First_Product_Bought_After_RealMoney = false;
  bool Analytics_Second_Product_Bought_After_RealMoney = false;
  Zelvo::DateTime DogShelterRefreshDate;
  int DogShelterRefreshQuarter = 0;
  int DogShelterCurrentDogID = 0;
  std::vector<int> DogShelterSequence;
  int ShopCurrentDogCardID = 0;
  int ShopCurrentDogCardBought = 0;
  int ShopCurrentSkillCardID = 0;
  int ShopCurrentSkillCardBought = 0;
  std::vector<int> ShopDogCardSequence;
  std::vector<int> ShopSkillCardSequence;
  std::vector<int> LastMatchesPositions;
  Zelvo::DateTime LastMatchDate;
  std::optional<std::string> currentLanguage;
  int LastTipSeen = 0;
  std::optional<std::string> localLootbox;
  int GamesForGameplayRewarded = 0;

  // A new record: installed now (device local time), with a fresh draw of
  // matches before the first rewarded-ad offer.
  GameData();

  // Makes DogsData one entry per catalogue dog: entries already there stay
  // at their index, missing ones get a default entry, surplus ones go.
  void RefreshDogIndexing(const DogList& dogList);
  // At every start: clears the members the backend refills after sign-in.
  void Reset(const DogList& dogList);
  // For a new backend account: back to new-record settings, keeping the
  // account, currencies and offers, and the first-session flag (that event
  // is one per installation).
  void HardReset(const DogList& dogList);

  // Brings counters that index something back into range, for records
  // that are damaged or from older builds: SelectedDog into
  // [0, dogCount) (0 when there are no dogs; only the lower end when
  // dogCount is unknown, below 0), LastTipSeen to -1 ("before the first
  // tip") when below -1 or at the top of the range. Logs what it changes.
  void ClampIndexes(int dogCount);

  bool operator==(const GameData&) const = default;

  static int DrawGamesForGameplayRewarded();

  // Record operations (game_data_operations.cpp). Cards are found by id from
  // the front; the need and gift operations act on DogsData[SelectedDog] on
  // the backend's clock and send their changes through the backend client.
  void AddNewCard(const PlayerCardData& newCard);
  PlayerDogData* GetDog(int id);
  PlayerCardData* GetCard(int id);
  const PlayerCardData* GetCard(int id) const;
  void RefreshCardInfo(const PlayerCardData& card);
  void UnlockCard(int id);
  bool IsCardUnlocked(int id) const;
  void LevelUpCard(int id);
  void ChangeInFeels(engine::Vector3 changes);
  void ChangeHealth(DogHealth::HealthStates action);
  bool IsOutOfHealth(DogHealth::HealthStates action) const;
  int HoursBeingInThisState(DogHealth::HealthStates action) const;
  bool IsGiftEnabled() const;
  void UpdateGiftTime(Zelvo::Callback<bool> callback);
  float GetLastMatchesPositionsAverage() const;

 private:
  void ApplyChangeInFeels(engine::Vector3 changes);
  PlayerDogData* SelectedDogData(const char* operation);
  const PlayerDogData* SelectedDogData(const char* operation) const;
};

namespace detail {
// The codec's view of a member: read and written as it is.
template <auto Member>
inline constexpr auto Get = [](const GameData& g) -> const auto& { return g.*Member; };
template <auto Member>
inline constexpr auto Set = [](GameData& g, auto&& value) { g.*Member = std::forward<decltype(value)>(value); };
// The password's stored form.
std::optional<std::string> StoredPassword(const GameData& g);
void SetStoredPassword(GameData& g, std::optional<std::string>&& stored);
}  // namespace detail

// Every member is a read-write property of the record, so the password can
// be stored in its protected form in its own place.
constexpr auto XmlMembers(std::type_identity<GameData>) {
  using detail::Get;
  using detail::Set;
  using G = GameData;
  return Zelvo::Xml::Record<GameData>("GameData")
      .Property("Username", Get<&G::Username>, Set<&G::Username>)
      .Property("Password", &detail::StoredPassword, &detail::SetStoredPassword)
      .Property("MasterVolume", Get<&G::MasterVolume>, Set<&G::MasterVolume>)
      .Property("MasterVolumeDB", Get<&G::MasterVolumeDB>, Set<&G::MasterVolumeDB>)
      .Property("Music", Get<&G::Music>, Set<&G::Music>)
      .Property("SoundFX", Get<&G::SoundFX>, Set<&G::SoundFX>)
      .Property("VisualFX", Get<&G::VisualFX>, Set<&G::VisualFX>)
      .Property("DisplayName", Get<&G::DisplayName>, Set<&G::DisplayName>)
      .Property("SelectedDog", Get<&G::SelectedDog>, Set<&G::SelectedDog>)
      .Property("XPPoints", Get<&G::XPPoints>, Set<&G::XPPoints>)
      .Property("EloPoints", Get<&G::EloPoints>, Set<&G::EloPoints>)
      .Property("SoftCurrency", Get<&G::SoftCurrency>, Set<&G::SoftCurrency>)
      .Property("HardCurrency", Get<&G::HardCurrency>, Set<&G::HardCurrency>)
      .Property("CountryCode", Get<&G::CountryCode>, Set<&G::CountryCode>)
      .Property("LeftHanded", Get<&G::LeftHanded>, Set<&G::LeftHanded>)
      .Property("lastDayBonesticks", Get<&G::lastDayBonesticks>, Set<&G::lastDayBonesticks>)
      .Property("bonesticksGainsToday", Get<&G::bonesticksGainsToday>, Set<&G::bonesticksGainsToday>)
      .Property("InterstitialCount", Get<&G::InterstitialCount>, Set<&G::InterstitialCount>)
      .Property("DogsData", Get<&G::DogsData>, Set<&G::DogsData>)
      .Property("CardsData", Get<&G::CardsData>, Set<&G::CardsData>)
      .Property("InstallationTime", Get<&G::InstallationTime>, Set<&G::InstallationTime>)
      .Property("Analytics_First_Action", Get<&G::Analytics_First_Action>, Set<&G::Analytics_First_Action>)
      .Property("Analytics_FirstSession_Sent", Get<&G::Analytics_FirstSession_Sent>,
                Set<&G::Analytics_FirstSession_Sent>)
      .Property("Analytics_First_Product_Bought", Get<&G::Analytics_First_Product_Bought>,
                Set<&G::Analytics_First_Product_Bought>)
      .Property("Analytics_First_Product_Bought_RealMoney", Get<&G::Analytics_First_Product_Bought_RealMoney>,
                Set<&G::Analytics_First_Product_Bought_RealMoney>)
      .Property("Analytics_First_Product_Bought_After_RealMoney",
                Get<&G::Analytics_First_Product_Bought_After_RealMoney>,
                Set<&G::Analytics_First_Product_Bought_After_RealMoney>)
      .Property("Analytics_Second_Product_Bought_After_RealMoney",
                Get<&G::Analytics_Second_Product_Bought_After_RealMoney>,
                Set<&G::Analytics_Second_Product_Bought_After_RealMoney>)
      .Property("DogShelterRefreshDate", Get<&G::DogShelterRefreshDate>, Set<&G::DogShelterRefreshDate>)
      .Property("DogShelterRefreshQuarter", Get<&G::DogShelterRefreshQuarter>, Set<&G::DogShelterRefreshQuarter>)
      .Property("DogShelterCurrentDogID", Get<&G::DogShelterCurrentDogID>, Set<&G::DogShelterCurrentDogID>)
      .Property("DogShelterSequence", Get<&G::DogShelterSequence>, Set<&G::DogShelterSequence>)
      .Property("ShopCurrentDogCardID", Get<&G::ShopCurrentDogCardID>, Set<&G::ShopCurrentDogCardID>)
      .Property("ShopCurrentDogCardBought", Get<&G::ShopCurrentDogCardBought>, Set<&G::ShopCurrentDogCardBought>)
      .Property("ShopCurrentSkillCardID", Get<&G::ShopCurrentSkillCardID>, Set<&G::ShopCurrentSkillCardID>)
      .Property("ShopCurrentSkillCardBought", Get<&G::ShopCurrentSkillCardBought>,
                Set<&G::ShopCurrentSkillCardBought>)
      .Property("ShopDogCardSequence", Get<&G::ShopDogCardSequence>, Set<&G::ShopDogCardSequence>)
      .Property("ShopSkillCardSequence", Get<&G::ShopSkillCardSequence>, Set<&G::ShopSkillCardSequence>)
      .Property("LastMatchesPositions", Get<&G::LastMatchesPositions>, Set<&G::LastMatchesPositions>)
      .Property("LastMatchDate", Get<&G::LastMatchDate>, Set<&G::LastMatchDate>)
      .Property("currentLanguage", Get<&G::currentLanguage>, Set<&G::currentLanguage>)
      .Property("LastTipSeen", Get<&G::LastTipSeen>, Set<&G::LastTipSeen>)
      .Property("localLootbox", Get<&G::localLootbox>, Set<&G::localLootbox>)
      .Property("GamesForGameplayRewarded", Get<&G::GamesForGameplayRewarded>, Set<&G::GamesForGameplayRewarded>);
}

}  // namespace Data
