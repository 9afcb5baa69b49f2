/*
 * Creates, resets and repairs the player record, and converts its password on the way to and from
 * storage. Both resets empty DogsData and refill it through RefreshDogIndexing, so either one
 * leaves an entry for each catalogue dog. Reset then checks the selected dog against the new
 * count, while HardReset simply selects dog 0.
 */
#include "game/foundation/game_data.h"

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/protected_password.h"

namespace Data {

GameData::GameData()
    : InstallationTime(Zelvo::DateTime::Now()), GamesForGameplayRewarded(DrawGamesForGameplayRewarded()) {}

int GameData::DrawGamesForGameplayRewarded() {
  const int min = Remote::rewarded_EndGame_Count_Min;
  const int max = Remote::rewarded_EndGame_Count_Max;
  // Both ends included; the engine's whole-number range excludes its top.
  if (max <= min) return min;
  // Limits 2 and 4 become Range(2, 5), which draws 2, 3 or 4. A top of INT_MAX is passed as it is,
  // since adding 1 would overflow.
  return engine::Random::Range(min, max == INT_MAX ? max : max + 1);
}

void GameData::RefreshDogIndexing(const DogList& dogList) {
  const std::size_t n = dogList.list.size();
  std::vector<PlayerDogData> entries;
  entries.reserve(n);
  // Entries are matched by position, not by id. With 3 stored and 5 in the catalogue, 0 to 2 are
  // moved over and 3 and 4 are new at level 1; with 2 in the catalogue, the third is dropped.
  for (std::size_t i = 0; i < n; ++i) {
    if (i < DogsData.size()) {
      entries.push_back(std::move(DogsData[i]));
    } else {
      const DogInfo& dog = dogList.list[i];
      entries.emplace_back(dog.id, "", 1, 0, dog.sex, 0, Zelvo::DateTime());
    }
  }
  DogsData = std::move(entries);
}

void GameData::Reset(const DogList& dogList) {
  DisplayName = "";
  DogsData.clear();
  EloPoints = 0;
  CardsData.clear();
  ShopDogCardSequence.clear();
  ShopSkillCardSequence.clear();
  LastMatchesPositions.clear();
  RefreshDogIndexing(dogList);
  // Must follow the refill, since the bound is the new number of dogs.
  ClampIndexes(static_cast<int>(DogsData.size()));
}

void GameData::HardReset(const DogList& dogList) {
  MasterVolume = 1;
  MasterVolumeDB = 0;
  Music = SoundFX = VisualFX = true;
  Analytics_First_Action = false;
  // Analytics_FirstSession_Sent stays: the first session is one per
  // installation, and this start has already filed it before sign-in.
  Analytics_First_Product_Bought = false;
  Analytics_First_Product_Bought_RealMoney = false;
  Analytics_First_Product_Bought_After_RealMoney = false;
  Analytics_Second_Product_Bought_After_RealMoney = false;
  DisplayName = "";
  SelectedDog = 0;
  DogsData.clear();
  CardsData.clear();
  EloPoints = 0;
  InterstitialCount = 0;
  InstallationTime = Zelvo::DateTime::Now();
  DogShelterSequence.clear();
  ShopDogCardSequence.clear();
  ShopSkillCardSequence.clear();
  LeftHanded = true;
  LastMatchesPositions.clear();
  RefreshDogIndexing(dogList);
  // Drawn again from the remote limits as they stand now, which may differ from those at
  // construction.
  GamesForGameplayRewarded = DrawGamesForGameplayRewarded();
}

void GameData::ClampIndexes(int dogCount) {
  const bool below = SelectedDog < 0;
  // With 5 dogs, index 5 is already too high. Index 0 is accepted even with no dogs, so an empty
  // catalogue gives no warning.
  const bool above = dogCount >= 0 && SelectedDog >= dogCount && SelectedDog != 0;
  if (below || above) {
    engine::Log::Warning("GameData: the selected dog " + std::to_string(SelectedDog) +
                         " is no dog of the catalogue; dog 0 is selected");
    SelectedDog = 0;
  }
  // The tip screen shows LastTipSeen + 1, so the top value would overflow.
  if (LastTipSeen < -1 || LastTipSeen == INT_MAX) {
    engine::Log::Warning("GameData: the last tip seen " + std::to_string(LastTipSeen) +
                         " is out of range; the tips start again");
    LastTipSeen = -1;
  }
}

namespace detail {

// A missing password stays missing in the stored form and is not passed to Protect.
std::optional<std::string> StoredPassword(const GameData& g) {
  if (!g.Password) return std::nullopt;
  return ProtectedPassword::Protect(*g.Password);
}

void SetStoredPassword(GameData& g, std::optional<std::string>&& stored) {
  if (!stored) {
    g.Password.reset();
    return;
  }
  g.Password = ProtectedPassword::Unprotect(*stored);
}

}  // namespace detail

}  // namespace Data
