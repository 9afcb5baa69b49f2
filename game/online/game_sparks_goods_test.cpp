/*
 * Checks the goods listings and the three-hourly shelter and shop rotation of GameSparksManager
 * against scripted backend answers. A typical test seeds the saved record, starts a listing, then
 * answers the waiting requests in the order they were sent: the goods, the GET_TIME that follows,
 * then the rotation's reports. Results are read from the events the fixture gathers, the requests
 * sent and the record itself. The order of answers matters: the rotation changes the record as
 * soon as the time arrives, while the answer to the slot's report comes later and either confirms
 * the change or undoes it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/online/online_test_support.h"

namespace Net::testing {
namespace {

using Zelvo::DateTime;

using ShopList = std::vector<ShopItem::ShopItemData>;
using ShelterList = std::vector<DogShelterItem::DogShelterItemData>;

// FromParts gives a result that is dereferenced without a check, so the parts must form a real
// date and time.
DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *DateTime::FromParts(y, mo, d, h, mi, s, 0, Zelvo::DateTimeKind::Utc);
}

// Builds one good as the backend lists it, with the offer's own fields nested under
// propertySet.Data.
Json Good(const std::string& code, const std::string& tags, Json data, Json extra = Json::object()) {
  Json good = {{"shortCode", code}, {"tags", tags}, {"propertySet", {{"Data", data}}}};
  // These keys land beside shortCode, not inside Data, and replace a default of the same name.
  // That is where "disabled" and "googlePlayProductId" belong.
  for (const auto& [k, v] : extra.items()) good[k] = v;
  return good;
}

// The dog's id shapes both the short code and the order: ShelterGood(2, 150) is SHELTER_DOG_2 with
// order 22 and cost 150.
Json ShelterGood(int dog, int cost = 2500) {
  return Good("SHELTER_DOG_" + std::to_string(dog), "DOG",
              {{"costQuantity", cost}, {"currencyCostType", 3}, {"dogID", dog}, {"order", 20 + dog}});
}

class GoodsTest : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    shopHeard_ = Zelvo::Notifications<ShopList>::Connect(
        UsedEvents::GetShopData, Zelvo::Callback<ShopList>([this](const ShopList& l) { shop_.push_back(l); }));
    shelterHeard_ = Zelvo::Notifications<ShelterList>::Connect(
        UsedEvents::GetDogShelterData,
        Zelvo::Callback<ShelterList>([this](const ShelterList& l) { shelter_.push_back(l); }));
    // This is the same event as above but without a payload. The list form carries the offers and
    // the empty form reports a rotation run, so the two are counted apart.
    rotationsHeard_ =
        Zelvo::Notifications<>::Connect(UsedEvents::GetDogShelterData, Zelvo::Callback<>([this] { ++rotations_; }));
    // Gives dogs 0 to 3 ids equal to their index, which tests rely on when they name a dog by
    // number.
    for (int id = 0; id < 4; ++id) Dog(id).id = id;
  }
  // Lists the shelter's goods and answers the server time with now.
  void ListShelter(const Json& goods, DateTime now) {
    manager_->ListVirtualGoodsDogs();
    Answer(Json{{"virtualGoods", goods}});
    // Makes sure the next answer goes to the time request. A failed ASSERT in a helper leaves the
    // helper only; the calling test goes on.
    ASSERT_EQ(LastSent()["eventKey"], "GET_TIME");
    AnswerOk(Json{{"scriptData", {{"time", now.ToUnixMilliseconds()}}}});
  }
  // The rotation reports sent since the last Forget.
  std::vector<Json> Sent(const std::string& eventKey) {
    std::vector<Json> found;
    // The fixture's Sent(index) is hidden by this overload's name, hence the qualified calls.
    // Requests without an eventKey read as "" and are passed over.
    for (std::size_t i = 0; i < SentCount(); ++i)
      if (ScriptedFixture::Sent(i).value("eventKey", "") == eventKey) found.push_back(ScriptedFixture::Sent(i));
    return found;
  }
  // Answers every waiting request without errors.
  void AnswerAll() {
    while (Waiting() > 0) AnswerOk();
  }
  // Sets the last slot the record knows. Most tests store 1 February 2024, slot 0, so that a
  // server time in March always counts as a new slot.
  void Stored(DateTime day, int slot) {
    Record().DogShelterRefreshDate = day;
    Record().DogShelterRefreshQuarter = slot;
  }

  std::vector<ShopList> shop_;
  std::vector<ShelterList> shelter_;
  int rotations_ = 0;
  // Declared after the lists and the counter, so the connections are destroyed before the members
  // their callbacks write to.
  engine::Connection shopHeard_, shelterHeard_, rotationsHeard_;
};

// Seven goods go in and three come out, in listing order. The disabled good, the shelter dog and
// the two without a propertySet.Data are left out. Tags are accepted with commas or spaces between
// them.
TEST_F(GoodsTest, TheShopListsCurrencyPacksFromEveryFieldOfTheirData) {
  const Json goods = Json::array(
      {Good("COINS_PACK_1", "HARDCOIN,PACK",
            {{"costQuantity", 1.99}, {"currencyCostType", 5}, {"gainQuantity", 100}, {"currencyGainType", 4},
             {"order", 1}, {"iconSize", 2}, {"fancy", true}},
            {{"googlePlayProductId", "com.korvane.glorp.coinspack1"}}),
       Good("BONES_PACK_1", "PACK SOFTCOIN BIG", {{"costQuantity", 50}, {"currencyCostType", 4}}),
       Good("WRAPS", "SOFTCOIN", {{"order", 70000}}),               // read as 16 bits
       Good("HIDDEN", "SOFTCOIN", {{"order", 1}}, {{"disabled", true}}),
       ShelterGood(1),
       Json{{"shortCode", "NO_DATA"}, {"tags", "SOFTCOIN"}},
       Json{{"shortCode", "NO_SET"}, {"tags", "SOFTCOIN"}, {"propertySet", {{"Other", 1}}}}});
  manager_->ListVirtualGoods();
  Answer(Json{{"virtualGoods", goods}});
  ASSERT_EQ(shop_.size(), 1u);
  const ShopList& list = shop_[0];
  ASSERT_EQ(list.size(), 3u);
  // Compares the whole record at once; the two nullopt values are optional fields whose keys the
  // good does not carry.
  EXPECT_EQ(list[0], (ShopItem::ShopItemData{"COINS_PACK_1", std::nullopt, 1.99f, 5, 100, 4, 1, 2, true, std::nullopt,
                                             "com.korvane.glorp.coinspack1"}));
  EXPECT_EQ(list[1].itemID, "BONES_PACK_1");
  EXPECT_EQ(list[1].costQuantity, 50);
  EXPECT_EQ(list[1].gainType, 0);  // missing keys read as 0
  EXPECT_FALSE(list[1].appStoreID.has_value());
  // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464.
  EXPECT_EQ(list[2].order, static_cast<std::int16_t>(70000));
  // The rotation is asked for; the shop's offers are not kept.
  EXPECT_EQ(LastSent()["eventKey"], "GET_TIME");
  EXPECT_FALSE(manager_->virtualGoodsDogShelter().has_value());
}

// The time request is left unanswered, which separates what the listing does by itself from what
// the rotation does.
TEST_F(GoodsTest, TheShelterKeepsItsOffersAndRaisesThemBeforeTheRotation) {
  manager_->ListVirtualGoodsDogs();
  Answer(Json{{"virtualGoods", Json::array({ShelterGood(2, 150), Good("BONES", "SOFTCOIN", {{"order", 1}})})}});
  ASSERT_EQ(shelter_.size(), 1u);
  ASSERT_EQ(shelter_[0].size(), 1u);
  EXPECT_EQ(shelter_[0][0].itemID, "SHELTER_DOG_2");
  EXPECT_EQ(shelter_[0][0].dogID, 2);
  EXPECT_EQ(shelter_[0][0].costQuantity, 150);
  EXPECT_EQ(*manager_->virtualGoodsDogShelter(), shelter_[0]);
  EXPECT_TRUE(manager_->RandomSequenceContainsID(2));
  EXPECT_FALSE(manager_->RandomSequenceContainsID(1));
  EXPECT_EQ(LastSent()["eventKey"], "GET_TIME");
  // GET_TIME is still waiting, so the event without payload has not been raised although the one
  // with the offers has.
  EXPECT_EQ(rotations_, 0);
}

// A refused listing ends there: no GET_TIME follows, so nothing is left waiting after the two
// errors.
TEST_F(GoodsTest, AListingWithErrorsGivesNoOffersNoEventAndNoRotation) {
  manager_->ListVirtualGoodsDogs();
  AnswerError();
  manager_->ListVirtualGoods();
  AnswerError();
  EXPECT_TRUE(shop_.empty());
  EXPECT_TRUE(shelter_.empty());
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_FALSE(manager_->virtualGoodsDogShelter().has_value());
}

// A slot is three hours long and numbered by hour / 3: 02:59:59 is slot 0, 03:00 is slot 1, 23:59
// is slot 7. The next refresh is the start of the following slot, so slot 7 ends at midnight of
// the next day.
TEST_F(GoodsTest, TheSlotOfTheServerTimeIsReportedAndEndsOnTheServersCalendar) {
  struct Case {
    DateTime now;
    int slot;
    DateTime next;
  } cases[] = {
      {Utc(2024, 3, 1, 2, 59, 59), 0, Utc(2024, 3, 1, 3)},
      {Utc(2024, 3, 1, 3, 0, 0), 1, Utc(2024, 3, 1, 6)},
      {Utc(2024, 3, 1, 23, 59, 0), 7, Utc(2024, 3, 2, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now.ToXmlString());
    // Rewinds the record, since the accepted report of the previous case has stored its own slot.
    Stored(Utc(2024, 2, 1), 0);
    Forget();
    EXPECT_TRUE(manager_->CheckShelterRefresh(c.now));
    const Json date = Attributes(LastSent());
    EXPECT_EQ(date, (Json{{"YEAR", 2024}, {"MONTH", 3}, {"DAY", c.now.Day()}, {"QUARTER", c.slot}}));
    // The next refresh time is already set while the report is still unanswered.
    EXPECT_EQ(manager_->NextShopRefreshTime(), c.next);
    AnswerOk();
    // The record keeps the day without the time; the slot number beside it carries the rest.
    EXPECT_EQ(Record().DogShelterRefreshDate, *DateTime::FromParts(2024, 3, c.now.Day()));
    EXPECT_EQ(Record().DogShelterRefreshQuarter, c.slot);
  }
}

// The day is compared first and the slot matters only within the same day. On 1 March with slot 2
// stored, 07:00 is again 7 / 3 = 2 and does nothing, while 09:00 is slot 3 and rotates. A stored
// day later than the server's blocks the rotation whatever the slots are.
TEST_F(GoodsTest, ANewSlotIsALaterDayOrALaterSlotOfTheSameDay) {
  struct Case {
    DateTime stored;
    int storedSlot;
    DateTime now;
    bool rotates;
  } cases[] = {
      {Utc(2024, 2, 29), 7, Utc(2024, 3, 1, 1), true},    // a day later, slot 0
      {Utc(2024, 3, 1), 2, Utc(2024, 3, 1, 7), false},    // the same slot
      {Utc(2024, 3, 1), 2, Utc(2024, 3, 1, 9), true},     // slot 3
      {Utc(2024, 3, 5), 0, Utc(2024, 3, 1, 9), false},    // the clock moved back
      {Utc(2023, 12, 31), 7, Utc(2024, 1, 1, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now.ToXmlString());
    Stored(c.stored, c.storedSlot);
    Forget();
    EXPECT_EQ(manager_->CheckShelterRefresh(c.now), c.rotates);
    EXPECT_EQ(SentCount(), c.rotates ? 1u : 0u);
    // Leaves no report waiting, so the next case starts without a slot still on its way.
    AnswerAll();
  }
}

// Ratings below zero stay at level 1, and 300 is the first rating of level 2. A rating as high as
// 1000000 still gives 12.
TEST_F(GoodsTest, PlayerLevelFollowsTheRatingTable) {
  EXPECT_EQ(GameSparksManager::EvaluatePlayerLevel(-18), 1);
  EXPECT_EQ(GameSparksManager::EvaluatePlayerLevel(299), 1);
  EXPECT_EQ(GameSparksManager::EvaluatePlayerLevel(300), 2);
  EXPECT_EQ(GameSparksManager::EvaluatePlayerLevel(3999), 11);
  EXPECT_EQ(GameSparksManager::EvaluatePlayerLevel(1000000), 12);
}

// Runs the rotation once per case on a seeded sequence. The first entry left becomes the current
// dog, so {1, 2, 3, 1, 2} turns into {3, 1, 2} with dog 3 current.
TEST_F(GoodsTest, ShelterSequenceRotatesByTheNumberOfAdoptableDogs) {
  const Json three = Json::array({ShelterGood(1), ShelterGood(2), ShelterGood(3)});
  struct Case {
    std::vector<int> sequence;
    Json offers;
    std::vector<int> expected;  // after the rotation
    int current;
  } cases[] = {
      {{1, 2, 3, 1, 2}, three, {3, 1, 2}, 3},     // five: two dropped, the third is current
      {{3, 1, 2}, three, {2, 1, 3}, 2},           // three: two dropped, the others appended after it
      {{1, 2}, Json::array({ShelterGood(2)}), {2}, 2},
      {{1}, Json::array(), {}, 7},                // none adoptable: emptied, current kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offers.dump());
    // The cases share one server time, so without this rewind the slot accepted in the previous
    // pass would stop the rotation.
    Stored(Utc(2024, 2, 1), 0);
    Record().DogShelterSequence = c.sequence;
    // No case offers dog 7, so finding it afterwards shows that the rotation left the current dog
    // alone.
    Record().DogShelterCurrentDogID = 7;
    Forget();
    ListShelter(c.offers, Utc(2024, 3, 1, 10));
    const auto& seq = Record().DogShelterSequence;
    ASSERT_EQ(seq.size(), c.expected.size());
    // Picks out the second case, the one whose outcome has two valid orders.
    if (c.expected.size() == 3 && c.sequence.size() == 3) {
      // The appended dogs come in a random order.
      EXPECT_EQ(seq[0], 2);
      EXPECT_TRUE((seq[1] == 1 && seq[2] == 3) || (seq[1] == 3 && seq[2] == 1));
    } else {
      EXPECT_EQ(seq, c.expected);
    }
    EXPECT_EQ(Record().DogShelterCurrentDogID, c.current);
    EXPECT_EQ(rotations_, 1);
    rotations_ = 0;
    // An unanswered report would keep this slot on its way, and the next case would not rotate.
    AnswerAll();
  }
}

// Here the shelter's offers are unknown, not empty: the slot is still reported but the sequence
// stays. An empty shelter listing, by contrast, clears it.
TEST_F(GoodsTest, ARotationBeforeAnyShelterListingKeepsTheShelterSequence) {
  Stored(Utc(2024, 2, 1), 0);
  Record().DogShelterSequence = {1, 2};
  manager_->ListVirtualGoods();
  Answer(Json{{"virtualGoods", Json::array({Good("BONES_PACK_1", "SOFTCOIN", {{"order", 1}})})}});
  AnswerOk(Json{{"scriptData", {{"time", Utc(2024, 3, 1, 10).ToUnixMilliseconds()}}}});
  EXPECT_EQ(Sent("REFRESH_DOGSHELTER_DATE").size(), 1u);
  EXPECT_EQ(Record().DogShelterSequence, (std::vector<int>{1, 2}));
}

// Of the three dogs offered, dog 1 is adopted and dog 9 is not in the record, so the sequence is
// filled with dog 2 alone.
TEST_F(GoodsTest, AdoptedDogsAndDogsOutsideTheRecordAreNotOffered) {
  Dog(1).adopted = true;
  Record().DogShelterSequence.clear();
  Stored(Utc(2024, 2, 1), 0);
  // Must exist before the listing, as the warning is logged while that is handled.
  engine::LogCapture log;
  ListShelter(Json::array({ShelterGood(1), ShelterGood(2), ShelterGood(9)}), Utc(2024, 3, 1, 10));
  EXPECT_EQ(Record().DogShelterSequence, (std::vector<int>{2}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "names dog 9, which the record does not have"));
}

// Dog cards are drawn from adopted dogs, here 0 and 2: {0} grows to {0, 2} and loses its head,
// leaving {2}. The skill cards {7, 1} become {1}. Both bought counts return to 0 with the new
// offers.
TEST_F(GoodsTest, CardOffersMoveOnAndRestartAtZeroBought) {
  Dog(0).adopted = true;
  Dog(2).adopted = true;
  Stored(Utc(2024, 2, 1), 0);
  // One entry while a second adopted dog is not in it: appended, then the head dropped.
  Record().ShopDogCardSequence = {0};
  Record().ShopCurrentDogCardID = 0;
  Record().ShopCurrentDogCardBought = 1;
  Record().ShopSkillCardSequence = {7, 1};
  Record().ShopCurrentSkillCardBought = 1;
  ListShelter(Json::array(), Utc(2024, 3, 1, 10));
  EXPECT_EQ(Record().ShopDogCardSequence, (std::vector<int>{2}));
  EXPECT_EQ(Record().ShopCurrentDogCardID, 2);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 0);
  EXPECT_EQ(Record().ShopSkillCardSequence, (std::vector<int>{1}));
  EXPECT_EQ(Record().ShopCurrentSkillCardID, 1);
  EXPECT_EQ(Record().ShopCurrentSkillCardBought, 0);
  // Nothing was answered after the time, so the new offers are in the record and reported before
  // the backend has accepted the slot.
  const auto report = Sent("REFRESH_DOGSHELTER_DOGID");
  ASSERT_EQ(report.size(), 1u);
  // No shelter dog is on offer, so DOG_ID is the current dog the record already had.
  EXPECT_EQ(Attributes(report[0]), (Json{{"DOG_ID", 0},
                                         {"REFRESH_SHOP_DOGCARD_ID", 2},
                                         {"REFRESH_SHOP_DOGCARD_BOUGHT", 0},
                                         {"REFRESH_SHOP_SKILLCARD_ID", 1},
                                         {"REFRESH_SHOP_SKILLCARD_BOUGHT", 0}}));
}

// Dog 3 is the only adopted dog, so nothing can be appended and the single entry is kept instead
// of being dropped.
TEST_F(GoodsTest, ASequenceThatCannotGrowOffersTheSameCardAgain) {
  Dog(3).adopted = true;
  Stored(Utc(2024, 2, 1), 0);
  Record().ShopDogCardSequence = {3};
  Record().ShopCurrentDogCardID = 3;
  // Level 1 opens skill cards 1 and 7; card 1 joins, then card 7 leaves.
  Record().ShopSkillCardSequence = {7};
  Record().ShopCurrentSkillCardID = 7;
  ListShelter(Json::array(), Utc(2024, 3, 1, 10));
  EXPECT_EQ(Record().ShopDogCardSequence, (std::vector<int>{3}));
  EXPECT_EQ(Record().ShopCurrentDogCardID, 3);
  EXPECT_EQ(Record().ShopSkillCardSequence, (std::vector<int>{1}));
  EXPECT_EQ(Record().ShopCurrentSkillCardID, 1);
}

TEST_F(GoodsTest, ARotationOnItsWayIsNotRunAgainForTheSameSlot) {
  Stored(Utc(2024, 2, 1), 0);
  Record().DogShelterSequence = {1, 2, 3, 1, 2};
  const Json offers = Json::array({ShelterGood(1), ShelterGood(2), ShelterGood(3)});
  // Two listings are answered before the slot's report is.
  manager_->ListVirtualGoodsDogs();
  manager_->ListVirtualGoodsDogs();
  Answer(Json{{"virtualGoods", offers}});
  Answer(Json{{"virtualGoods", offers}});
  // Both time requests were queued before the first rotation sends its reports, so both passes
  // answer a GET_TIME. 10:00:00 and 10:00:01 fall in the same slot 3.
  for (int i = 0; i < 2; ++i)
    AnswerOk(Json{{"scriptData", {{"time", Utc(2024, 3, 1, 10, 0, i).ToUnixMilliseconds()}}}});
  EXPECT_EQ(Sent("REFRESH_DOGSHELTER_DATE").size(), 1u);
  // A second rotation would have dropped two more entries and put dog 2 first.
  EXPECT_EQ(Record().DogShelterSequence, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(rotations_, 2);  // each rotation run still raises its event
}

// The rotation is applied before the backend agrees, so a refusal has to restore the sequences,
// the current offers and the bought counts as they were.
TEST_F(GoodsTest, ARefusedSlotPutsTheRotationBackAndTheNextListingRotatesAgain) {
  Dog(0).adopted = true;
  Stored(Utc(2024, 2, 1), 0);
  Record().DogShelterSequence = {1, 2, 3, 1, 2};
  Record().DogShelterCurrentDogID = 1;
  Record().ShopDogCardSequence = {0};
  Record().ShopCurrentDogCardBought = 1;
  const Json offers = Json::array({ShelterGood(1), ShelterGood(2), ShelterGood(3)});
  ListShelter(offers, Utc(2024, 3, 1, 10));
  EXPECT_EQ(Record().DogShelterSequence, (std::vector<int>{3, 1, 2}));
  AnswerError();  // REFRESH_DOGSHELTER_DATE
  // Accepting the second report must not bring the refused rotation back.
  AnswerOk();     // REFRESH_DOGSHELTER_DOGID
  EXPECT_EQ(Record().DogShelterSequence, (std::vector<int>{1, 2, 3, 1, 2}));
  EXPECT_EQ(Record().DogShelterCurrentDogID, 1);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 1);
  // The stored slot was never moved forward, which lets the same slot be tried again.
  EXPECT_EQ(Record().DogShelterRefreshDate, Utc(2024, 2, 1));
  Forget();
  // 10:01 is still slot 3. It rotates because the refusal also ended the slot's time on its way,
  // and it gives the same result as the first try.
  ListShelter(offers, Utc(2024, 3, 1, 10, 1));
  EXPECT_EQ(Sent("REFRESH_DOGSHELTER_DATE").size(), 1u);
  EXPECT_EQ(Record().DogShelterSequence, (std::vector<int>{3, 1, 2}));
}

// Without a server time there is no slot to compare, so the listing ends with no event and no
// further request.
TEST_F(GoodsTest, NoRotationWhenTheServerTimeIsRefused) {
  Stored(Utc(2024, 2, 1), 0);
  manager_->ListVirtualGoodsDogs();
  Answer(Json{{"virtualGoods", Json::array({ShelterGood(1)})}});
  AnswerError();
  EXPECT_EQ(rotations_, 0);
  EXPECT_EQ(Waiting(), 0u);
}

}  // namespace
}  // namespace Net::testing
