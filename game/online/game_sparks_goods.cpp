// Virtual goods as shop and shelter offers, and the shelter and shop rotation.

#include "game/online/game_sparks_manager.h"

#include <algorithm>

#include "engine/math/random.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_internal.h"
#include "game/online/script_data.h"

namespace Net {

using namespace Internal;

namespace {

// A value of a good's "Data": whole numbers are read as 16-bit signed and
// widened, quantities as floats, flags as booleans; a missing key is 0.
int Short(const BackendData& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_number()) return 0;
  // A number that WholeNumber does not yield a value for counts as 0, like a missing key.
  const auto whole = ScriptData::WholeNumber(*it);
  // Only the low 16 bits are kept and then read as signed: 7 stays 7, 65535 becomes -1 and 70000
  // becomes 4464.
  return whole ? static_cast<std::int16_t>(static_cast<std::uint16_t>(*whole)) : 0;
}
float Quantity(const BackendData& data, const char* key) {
  auto it = data.find(key);
  return it != data.end() && it->is_number() ? it->get<float>() : 0.0f;
}
bool Flag(const BackendData& data, const char* key) {
  auto it = data.find(key);
  // Only a real boolean counts; the number 1 or the text "true" reads as false.
  return it != data.end() && it->is_boolean() && it->get<bool>();
}
std::optional<std::string> OptionalText(const BackendData& good, const char* key) {
  auto it = good.find(key);
  // Absent and non-text values give nothing, so callers can tell them from an empty string that
  // was really sent.
  if (it == good.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The "Data" object of a listed good that goes on the list, or nothing.
const BackendData* ListedData(const BackendData& good, bool shelter) {
  if (!good.is_object()) return nullptr;
  // A disabled value of another type than boolean does not take the good off the list.
  if (auto disabled = good.find("disabled"); disabled != good.end() && disabled->is_boolean() && disabled->get<bool>())
    return nullptr;
  // The contains check has to come first: indexing a const JSON object with a key it lacks is not
  // allowed.
  const std::string tags = good.contains("tags") && good["tags"].is_string() ? good["tags"].get<std::string>() : "";
  // Tags are one string searched for substrings, so "DOG" also matches inside a longer tag. A good
  // tagged with both DOG and SOFTCOIN appears in both listings.
  const bool listed = shelter ? tags.find("DOG") != std::string::npos
                              : tags.find("HARDCOIN") != std::string::npos || tags.find("SOFTCOIN") != std::string::npos;
  if (!listed) return nullptr;
  auto set = good.find("propertySet");
  if (set == good.end() || !set->is_object()) return nullptr;
  auto data = set->find("Data");
  if (data == set->end() || !data->is_object()) return nullptr;
  // Points into the good passed in, so it may be used only as long as the reply that holds the
  // good.
  return &*data;
}

bool Contains(const std::vector<int>& list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Appends the candidates to the sequence in a random order of the engine's generator.
void AppendShuffled(std::vector<int> candidates, std::vector<int>& sequence) {
  while (!candidates.empty()) {
    // The index is used unchecked, so this relies on Range leaving out its upper bound. Removing
    // each drawn entry below makes every candidate appear exactly once.
    const int k = engine::Random::Range(0, static_cast<int>(candidates.size()));
    sequence.push_back(candidates[static_cast<std::size_t>(k)]);
    candidates.erase(candidates.begin() + k);
  }
}

}  // namespace

// --- Listings ---

void GameSparksManager::ReadListing(const platform::ListVirtualGoodsResponse& reply, bool shelter) {
  std::vector<ShopItem::ShopItemData> shop;
  std::vector<DogShelterItem::DogShelterItemData> dogs;
  // One pass serves both listings; the shelter flag decides which tags qualify and which of the
  // two vectors is filled. Goods that ListedData rejects are dropped without a message.
  for (const BackendData& good : reply.VirtualGoods()) {
    const BackendData* data = ListedData(good, shelter);
    if (!data) continue;
    // A good without a shortCode is still listed, with an empty item id, whereas a missing store
    // id stays absent.
    const std::string itemID = OptionalText(good, "shortCode").value_or("");
    const auto appStoreID = OptionalText(good, "googlePlayProductId");
    if (shelter) {
      dogs.push_back({itemID, Quantity(*data, "costQuantity"), Short(*data, "currencyCostType"),
                      Quantity(*data, "gainQuantity"), Short(*data, "currencyGainType"), Short(*data, "order"),
                      Short(*data, "dogID"), Flag(*data, "fancy"), std::nullopt, appStoreID});
    } else {
      shop.push_back({itemID, std::nullopt, Quantity(*data, "costQuantity"), Short(*data, "currencyCostType"),
                      Quantity(*data, "gainQuantity"), Short(*data, "currencyGainType"), Short(*data, "order"),
                      Short(*data, "iconSize"), Flag(*data, "fancy"), std::nullopt, appStoreID});
    }
  }
  // The server time may arrive after the manager is gone, so the callback holds a reference it can
  // test instead of a bare pointer.
  engine::Ref<GameSparksManager> self(this);
  const Zelvo::Callback<DateTime> rotate(this, [self](DateTime now) {
    if (GameSparksManager* m = self.Get()) m->DogShelterTimeCalculation(now);
  });
  if (shelter) {
    // Stored before the rotation is asked for, because DogShelterTimeCalculation picks its dogs
    // from these offers. The shop list is only handed to listeners and not kept.
    _virtualGoodsDogShelter = dogs;
    Zelvo::Notifications<std::vector<DogShelterItem::DogShelterItemData>>::Invoke(UsedEvents::GetDogShelterData,
                                                                                  dogs);
    Get_ServerTime(rotate);
  } else {
    Get_ServerTime(rotate);
    Zelvo::Notifications<std::vector<ShopItem::ShopItemData>>::Invoke(UsedEvents::GetShopData, shop);
  }
}

// Asks for the same full list as ListVirtualGoodsDogs; the split into shop and shelter is made in
// ReadListing. After an error reply nothing is published and no rotation is tried.
void GameSparksManager::ListVirtualGoods() {
  engine::Ref<GameSparksManager> self(this);
  platform::ListVirtualGoodsRequest(Client()).Send([self](const platform::ListVirtualGoodsResponse& reply) {
    if (self && !reply.HasErrors()) self->ReadListing(reply, false);
  });
}

void GameSparksManager::ListVirtualGoodsDogs() {
  engine::Ref<GameSparksManager> self(this);
  platform::ListVirtualGoodsRequest(Client()).Send([self](const platform::ListVirtualGoodsResponse& reply) {
    if (self && !reply.HasErrors()) self->ReadListing(reply, true);
  });
}

// Looks at the offers of the last shelter listing, not at the shuffled sequence in the record.
// Before the first listing the answer is false for every id.
bool GameSparksManager::RandomSequenceContainsID(int id) const {
  if (!_virtualGoodsDogShelter) return false;
  return std::any_of(_virtualGoodsDogShelter->begin(), _virtualGoodsDogShelter->end(),
                     [id](const auto& offer) { return offer.dogID == id; });
}

// --- The rotation ---

int GameSparksManager::EvaluatePlayerLevel(std::int64_t eloPoints) {
  // Takes the last level whose requirement is met and stops at the first that is not, so the table
  // must run from low to high. With thresholds of 0, 100 and 300 for levels 1 to 3, 150 points
  // would give level 2.
  int level = 1;
  for (const auto& [playerLevel, eloNeeded] : GlobalVariables::PlayerLevelRequirements) {
    if (eloNeeded > eloPoints) break;
    level = playerLevel;
  }
  return level;
}

// Decides whether a new slot has begun since the one in the record. If so it reports the slot,
// sets the next refresh time and returns true, which obliges the caller to rotate the offers.
bool GameSparksManager::CheckShelterRefresh(DateTime serverNow) {
  Data::GameData* record = Record();
  const int perDay = Remote::dogShelterRefreshPerDay;
  // The count divides below, so zero or less must leave here.
  if (!record || perDay <= 0) return false;
  const DateTime midnight = serverNow.Date();
  int slot = 0;
  // Searches from the latest slot start downwards. With 8 slots of 180 minutes, 11:00 is past
  // 09:00 but not 12:00, which gives slot 3. Before 03:00 nothing matches and the slot stays 0.
  for (int i = perDay; i >= 1; --i) {
    if (midnight.AddMinutes(static_cast<double>(i * 1440 / perDay)) <= serverNow) {
      slot = i;
      break;
    }
  }
  const DateTime& stored = record->DogShelterRefreshDate;
  const int storedSlot = record->DogShelterRefreshQuarter;
  // Compares year, month, day and slot in that order and strictly, so the same slot or an earlier
  // server time does not rotate.
  const bool later = serverNow.Year() > stored.Year() ||
                     (serverNow.Year() == stored.Year() &&
                      (serverNow.Month() > stored.Month() ||
                       (serverNow.Month() == stored.Month() &&
                        (serverNow.Day() > stored.Day() || (serverNow.Day() == stored.Day() && slot > storedSlot)))));
  if (!later) return false;
  // The slot's report is on its way: a second listing in the meantime does
  // not rotate the same slot again.
  if (_slotInFlight && _slotInFlight->year == serverNow.Year() && _slotInFlight->month == serverNow.Month() &&
      _slotInFlight->day == serverNow.Day() && _slotInFlight->quarter == slot)
    return false;
  RefreshShelterDate(serverNow.Year(), serverNow.Month(), serverNow.Day(), slot);
  // The slot's end on the server's calendar, where the server time runs.
  const float next = 24.0f / static_cast<float>(perDay) * static_cast<float>(slot + 1);
  // For slot 3 of 8 this is 24 / 8 * 4 = 12 hours after midnight. The last slot ends at the next
  // midnight.
  _nextShopRefreshTime = midnight.AddHours(static_cast<double>(next));
  return true;
}

// Offered dogs the player has not adopted, in listing order. A dog offered twice appears twice
// here; PopulateDogShelterSequenceRandomly removes the repeats.
std::vector<int> GameSparksManager::AvailableShelterDogs() const {
  std::vector<int> available;
  const Data::GameData* record = Record();
  if (!record || !_virtualGoodsDogShelter) return available;
  for (const auto& offer : *_virtualGoodsDogShelter) {
    // The id comes from the backend and is used as an index into DogsData, so it is checked
    // against both ends first.
    if (offer.dogID < 0 || static_cast<std::size_t>(offer.dogID) >= record->DogsData.size()) {
      engine::Log::Warning("GameSparksManager: shelter offer " + offer.itemID + " names dog " +
                           std::to_string(offer.dogID) + ", which the record does not have; skipped");
      continue;
    }
    if (!record->DogsData[static_cast<std::size_t>(offer.dogID)].adopted) available.push_back(offer.dogID);
  }
  return available;
}

GameSparksManager::RotationState GameSparksManager::TakeRotationState() const {
  // Dereferenced without a check: callers must make sure there is a record. The values below are
  // listed in the order of RotationState's fields.
  const Data::GameData& r = *Record();
  return RotationState{r.DogShelterSequence,     r.ShopDogCardSequence,  r.ShopSkillCardSequence,
                       r.DogShelterCurrentDogID, r.ShopCurrentDogCardID, r.ShopCurrentDogCardBought,
                       r.ShopCurrentSkillCardID, r.ShopCurrentSkillCardBought};
}

// Undoes a rotation the backend refused. The slot's date and number are not part of the state, as
// they are written only once the backend has accepted them.
void GameSparksManager::PutRotationStateBack(const RotationState& s) {
  Data::GameData* r = Record();
  if (!r) return;
  r->DogShelterSequence = s.shelter;
  r->ShopDogCardSequence = s.dogCards;
  r->ShopSkillCardSequence = s.skillCards;
  r->DogShelterCurrentDogID = s.currentDog;
  r->ShopCurrentDogCardID = s.currentDogCard;
  r->ShopCurrentDogCardBought = s.dogCardsBought;
  r->ShopCurrentSkillCardID = s.currentSkillCard;
  r->ShopCurrentSkillCardBought = s.skillCardsBought;
  SaveRecord();
}

void GameSparksManager::DogShelterTimeCalculation(DateTime serverTimeNow) {
  Data::GameData* record = Record();
  // Taken before anything changes, so that a refusal arriving later can bring back exactly these
  // sequences, current offers and bought counts.
  const std::optional<RotationState> before = record ? std::optional(TakeRotationState()) : std::nullopt;
  if (record && CheckShelterRefresh(serverTimeNow)) {
    // RefreshShelterDate has just created the pending slot without a snapshot, so it is added
    // here, before the first sequence is touched.
    if (_slotInFlight) _slotInFlight->before = before;
    const std::vector<int> available = AvailableShelterDogs();
    std::vector<int>& seq = record->DogShelterSequence;
    auto dropFront = [&seq](std::size_t n) { seq.erase(seq.begin(), seq.begin() + static_cast<long>(std::min(n, seq.size()))); };
    // With two or more dogs to offer, two entries are used up per rotation. Four or more leave at
    // least two; exactly three leave one, which becomes the current dog and is followed by new
    // ones; fewer start a fresh shuffle.
    if (available.size() >= 2) {
      if (seq.size() >= 4) {
        dropFront(2);
      } else if (seq.size() == 3) {
        dropFront(2);
        // Set before refilling, because the refill saves the record and the saved current dog
        // should match the new head. For [4, 7, 2] the head is now 2, and the refill appends
        // behind it.
        record->DogShelterCurrentDogID = seq.front();
        PopulateDogShelterSequenceRandomly();
      } else {
        seq.clear();
        PopulateDogShelterSequenceRandomly();
      }
      if (!seq.empty()) record->DogShelterCurrentDogID = seq.front();
    } else if (available.size() == 1) {
      // With a single dog left, one entry is dropped per rotation while another remains; otherwise
      // the sequence is rebuilt from that dog alone.
      if (seq.size() >= 2) {
        dropFront(1);
      } else {
        seq.clear();
        PopulateDogShelterSequenceRandomly();
      }
      if (!seq.empty()) record->DogShelterCurrentDogID = seq.front();
    } else if (_virtualGoodsDogShelter) {
      // A listing is known but every offered dog is adopted or unknown to the record. The current
      // dog id is left as it was.
      seq.clear();
    }
    // Before any shelter listing nothing is known of the offers: the sequence stays.

    // A card sequence drops its head only when an entry stays after it: a
    // sequence that cannot grow offers the same card again.
    auto rotateCards = [this](std::vector<int>& cards, void (GameSparksManager::*populate)(), int& current,
                              int& bought) {
      // An empty sequence is filled and its head offered right away. A single entry is topped up
      // first: [5] may grow to [5, 8, 3], then loses the 5 and offers 8.
      if (cards.empty()) {
        (this->*populate)();
      } else {
        if (cards.size() == 1) (this->*populate)();
        if (cards.size() > 1) cards.erase(cards.begin());
      }
      if (!cards.empty()) current = cards.front();
      // A new slot starts the bought count afresh, even if the same card is offered again.
      bought = 0;
    };
    rotateCards(record->ShopDogCardSequence, &GameSparksManager::PopulateDogCardSequence, record->ShopCurrentDogCardID,
                record->ShopCurrentDogCardBought);
    rotateCards(record->ShopSkillCardSequence, &GameSparksManager::PopulateSkillCardSequence,
                record->ShopCurrentSkillCardID, record->ShopCurrentSkillCardBought);
    // Sent after all three sequences have moved, so the backend gets the offers of the new slot
    // with the bought counts at 0.
    RefreshShelterDog(record->DogShelterCurrentDogID, record->ShopCurrentDogCardID, record->ShopCurrentDogCardBought,
                      record->ShopCurrentSkillCardID, record->ShopCurrentSkillCardBought);
  }
  // Raised on every run, with or without a rotation or a record, and without the offers that
  // ReadListing sends under the same event.
  Raise(UsedEvents::GetDogShelterData);
}

// Appends behind what is already queued, so callers clear the sequence first if they want a fresh
// one. Unlike the two card versions, this one also saves the record.
void GameSparksManager::PopulateDogShelterSequenceRandomly() {
  Data::GameData* record = Record();
  if (!record) return;
  std::vector<int> candidates;
  for (int id : AvailableShelterDogs())
    if (!Contains(record->DogShelterSequence, id) && !Contains(candidates, id)) candidates.push_back(id);
  AppendShuffled(std::move(candidates), record->DogShelterSequence);
  SaveRecord();
}

void GameSparksManager::PopulateDogCardSequence() {
  Data::GameData* record = Record();
  if (!record) return;
  std::vector<int> candidates;
  for (const auto& dog : record->DogsData)
    if (dog.adopted && !Contains(record->ShopDogCardSequence, dog.id)) candidates.push_back(dog.id);
  AppendShuffled(std::move(candidates), record->ShopDogCardSequence);
}

void GameSparksManager::PopulateSkillCardSequence() {
  Data::GameData* record = Record();
  if (!record) return;
  const int level = EvaluatePlayerLevel(record->EloPoints);
  std::vector<int> candidates;
  // Unlock levels are keyed by card name while the sequence holds ids, so each unlocked name is
  // looked up in the card table. Every id with that name becomes a candidate.
  for (const auto& [name, needed] : GlobalVariables::CardsLevelUnlocked) {
    if (needed > level) continue;
    for (const auto& [id, cardName] : GlobalVariables::Cards)
      if (cardName == name && !Contains(record->ShopSkillCardSequence, id) && !Contains(candidates, id))
        candidates.push_back(id);
  }
  AppendShuffled(std::move(candidates), record->ShopSkillCardSequence);
}

void GameSparksManager::RefreshShelterDate(int year, int month, int day, int quarter) {
  // Marked before sending, so that CheckShelterRefresh sees the slot as pending until its reply
  // arrives. The caller adds the snapshot afterwards.
  _slotInFlight = SlotInFlight{year, month, day, quarter, std::nullopt};
  engine::Ref<GameSparksManager> self(this);
  SendLogEvent("REFRESH_DOGSHELTER_DATE",
               {Number("YEAR", year), Number("MONTH", month), Number("DAY", day), Number("QUARTER", quarter)},
               [self, year, month, day, quarter](const platform::LogEventResponse& reply) {
                 GameSparksManager* m = self.Get();
                 // The whole date and slot must match before the pending mark is cleared, so a
                 // late reply for an older slot cannot clear a newer one or restore its snapshot.
                 std::optional<RotationState> before;
                 if (m && m->_slotInFlight && m->_slotInFlight->year == year && m->_slotInFlight->month == month &&
                     m->_slotInFlight->day == day && m->_slotInFlight->quarter == quarter) {
                   // Moved out first, since the reset on the next line destroys the snapshot along
                   // with the mark.
                   before = std::move(m->_slotInFlight->before);
                   m->_slotInFlight.reset();
                 }
                 if (reply.HasErrors()) {
                   // The slot stays the old one, and so do the offers rotated for it.
                   engine::Log::Warning("GameSparksManager: the backend refused rotation slot " +
                                        std::to_string(quarter) + " of " + std::to_string(year) + "-" +
                                        std::to_string(month) + "-" + std::to_string(day) + ": " + reply.JSONString());
                   if (m && before) m->PutRotationStateBack(*before);
                   return;
                 }
                 // Reached without going through the manager, so an accepted slot is noted even if
                 // the manager no longer exists.
                 Data::GameData* record = Record();
                 auto date = DateTime::FromParts(year, month, day);
                 if (!record || !date) return;
                 // The record moves to the new slot only on acceptance. After a refusal the
                 // comparison in CheckShelterRefresh still finds the slot new, so the next listing
                 // tries again.
                 record->DogShelterRefreshDate = *date;
                 record->DogShelterRefreshQuarter = quarter;
               });
}

void GameSparksManager::RefreshShelterDog(int currentDog, int currentDogCard, int numDogCards, int currentSkillCard,
                                          int numSkillCards) {
  // No reply handler is given: a refusal of these values is not acted on, and only the answer to
  // the date event can undo a rotation.
  SendLogEvent("REFRESH_DOGSHELTER_DOGID",
               {Number("DOG_ID", currentDog), Number("REFRESH_SHOP_DOGCARD_ID", currentDogCard),
                Number("REFRESH_SHOP_DOGCARD_BOUGHT", numDogCards), Number("REFRESH_SHOP_SKILLCARD_ID", currentSkillCard),
                Number("REFRESH_SHOP_SKILLCARD_BOUGHT", numSkillCards)},
               nullptr);
}

void GameSparksManager::RetrieveDogShelterRefreshData() {
  ReadAccount(
      [this](const platform::AccountDetailsResponse& reply) {
        if (reply.ScriptData()) ProcessScriptData(reply);
        // Saves even when the account has no script data. The plain refresh of player data, in
        // contrast, leaves the stored record alone.
        SaveRecord();
      },
      {});
}

}  // namespace Net
