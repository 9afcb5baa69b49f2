// The shelter, its shortage pop-ups and the adoption ceremony on the home
// scene as the game builds it, on the backend in this process: every
// balance and adoption is the backend's.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/number_format.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/screens/dog_shelter.h"
#include "game/screens/hud_dog_adopted_panel.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/screen_texts.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/testing/home_fixture.h"
#include "platform/store.h"

namespace {

namespace tree = engine::tree;
using engine::UiDriver;
using DogSex = EnumKorvane::DogSex;

// The table fits 0.06 coins a bone, rounded up: 16 bones give 0.96, so 1 coin, while 17 give 1.02,
// so 2. The values 100 and 700 come to exactly 6 and 42, which would catch a rounding error that
// adds a coin. A shortage of zero or less costs nothing.
TEST(ShortagePrice, TheMissingBonesCostTheNextWholeCoin) {
  const struct {
    int bones, coins;
  } cases[] = {{1, 1}, {16, 1}, {17, 2}, {100, 6}, {700, 42}, {0, 0}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(HUD_NotEnoughBones::CoinsFor(c.bones), c.coins) << c.bones;
}

TEST(ScreenTexts, EveryMarkerIsReplaced) {
  EXPECT_EQ(ScreenTexts::ReplaceAll("<dogname> and <dogname>, <x>", "<dogname>", "Rex"), "Rex and Rex, <x>");
  // Searching the inserted text again would find the marker each time and never return.
  EXPECT_EQ(ScreenTexts::ReplaceAll("<a>", "<a>", "<a><a>"), "<a><a>") << "a replacement is not searched again";
}

// Puts the shelter tests on the home scene with a real-money offer set up, and gives them panel
// lookups and the usual steps: set balances, open the shelter, place a dog on a card, tap through
// to its adoption. Panels are looked up at each call, so no pointer is kept between steps. Tests
// read results straight after the fixture's Click, but run Settle first after activating a panel
// or calling the backend by hand.
class ShelterTest : public HomeSceneFixture {
 protected:
  void SetUp() override {
    // Set before the base set-up, so that the flag is in place when that runs.
    pastTheGift_ = true;
    HomeSceneFixture::SetUp();
  }
  void Configure(Net::GameServices::Options& options) override { ShelterDemo::SellDogForRealMoney(options); }
  void ServicesStarted() override { ShelterDemo::StartPurchases(run_); }

  HUD_MainMenu* Screen() { return run_.home.screen; }
  DogShelterController* Shelter() { return run_.home.shelter ? run_.home.shelter : tree::Find<DogShelterController>(Root(), "Shelter"); }
  HUD_DogShelter_DogInfo* Details() { return Shelter()->dogInfoPanel.Get(); }
  HUD_NotEnoughBones* Bones() { return tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones"); }
  HUD_NotEnoughMoney* Money() { return tree::Find<HUD_NotEnoughMoney>(Root(), "NotEnoughMoney"); }
  HUD_DogAdoptedPanel* Ceremony() { return tree::Find<HUD_DogAdoptedPanel>(Root(), "DogAdopted"); }
  // A label that is gone reads as "(none)", so a comparison with an expected text fails readably
  // instead of dereferencing null.
  std::string TextAt(const engine::Ref<engine::Text>& label) { return label.Get() ? label.Get()->text : "(none)"; }
  // Both balances must match exactly, as the tests reckon with sums that come out at zero. A
  // failed ASSERT leaves only this helper: the calling test records the failure and goes on.
  void Grant(int bones, int coins) {
    ASSERT_TRUE(ShelterDemo::Grant(run_, bones, coins));
    ASSERT_EQ(Record().SoftCurrency, bones);
    ASSERT_EQ(Record().HardCurrency, coins);
  }
  void OpenShelter() {
    Click("Navigation/ShelterTab");
    ASSERT_TRUE(Shown("Shelter/Content/Offers"));
  }
  // The card showing that dog's offer.
  std::optional<std::size_t> CardOf(int dogID) {
    // Passes over cards that are gone and coming-soon previews, since a preview carries no offer
    // to adopt. The first match wins.
    for (std::size_t i = 0; i < Shelter()->shopItems.size(); ++i)
      if (const DogShelterItemCard* card = Shelter()->shopItems[i].Get();
          card && !card->IsComingSoonPreview() && card->Item().dogID == dogID)
        return i;
    return std::nullopt;
  }
  // Dog `dogID` on card 0 and another on card 1, as a rotation may give them.
  void ShowOnFirstCard(int dogID, int other) {
    // Only the player's record is changed and the cards are drawn again from it, so a test does
    // not depend on the dogs the rotation happened to give. Dog `dogID` needs an offer: without
    // one its card turns into a preview and the check on CardOf fails.
    Record().DogShelterSequence = {dogID, other};
    Shelter()->PrintItems(2);
    ASSERT_EQ(CardOf(dogID), 0u);
  }
  // Serves offers paid with bones or coins. A real-money offer opens no details pop-up, so the
  // check in the middle would fail for it.
  void TapAdopt(int dogID) {
    const std::optional<std::size_t> card = CardOf(dogID);
    ASSERT_TRUE(card);
    Click("Shelter/Content/Offers/Card" + std::to_string(*card) + "/Buy");
    ASSERT_TRUE(Shown("Shelter/PopUp/Details"));
    Click("Shelter/PopUp/Details/Adopt");
  }
};

// ---- the shortage pop-ups ----

TEST_F(ShelterTest, ABonesShortageBuysTheMissingBonesForExactlyTheirPrice) {
  // 100 bones cost 6 coins, so this is the smallest balance that can pay, and both sums can be
  // checked to the last coin.
  Grant(0, 6);
  // The optional tells a callback that has not run from one that answered false; the refusal test
  // below relies on that difference.
  std::optional<bool> bought;
  Bones()->SetConversionInfo(100, Zelvo::Callback<bool>([&](bool ok) { bought = ok; }));
  Bones()->gameObject()->SetActive(true);
  Settle();
  EXPECT_EQ(TextAt(Bones()->coinsText), "6");
  // The green channel tells the two colours apart: it is 1 in kWhite and 0 in kRed.
  EXPECT_GT(Bones()->coinsText.Get()->color.g, 0.5f) << "exactly the price is enough: white";
  Click("NotEnoughBones/Buy");
  ASSERT_EQ(bought, true);
  EXPECT_EQ(Record().SoftCurrency, 100) << "the backend's balances, read before the caller heard";
  EXPECT_EQ(Record().HardCurrency, 0);
  EXPECT_FALSE(Shown("NotEnoughBones"));
}

TEST_F(ShelterTest, FewerCoinsThanThePriceLeadToTheCoinsPopUpAndTheShop) {
  // One coin below the price of 6, the nearest balance that must fail.
  Grant(0, 5);
  std::optional<bool> bought, money;
  Bones()->SetConversionInfo(100, Zelvo::Callback<bool>([&](bool ok) { bought = ok; }));
  Bones()->gameObject()->SetActive(true);
  Settle();
  EXPECT_LT(Bones()->coinsText.Get()->color.g, 0.5f) << "red";
  Click("NotEnoughBones/Buy");
  EXPECT_EQ(bought, false);
  EXPECT_FALSE(Shown("NotEnoughBones"));
  ASSERT_TRUE(Shown("NotEnoughMoney"));
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 0);
  EXPECT_EQ(Record().HardCurrency, 5) << "nothing was sent";
  // Its buy button leads to the shop and reports no purchase.
  Money()->SetCallback(Zelvo::Callback<bool>([&](bool ok) { money = ok; }));
  Click("NotEnoughMoney/Buy");
  EXPECT_EQ(money, false);
  EXPECT_TRUE(Shown("Shop"));
  EXPECT_FALSE(Shown("NotEnoughMoney"));
  // Again while the shop is open: it stays on the shop.
  money.reset();
  // The earlier answer has been cleared, so the false below must come from this second round.
  Money()->SetCallback(Zelvo::Callback<bool>([&](bool ok) { money = ok; }));
  Money()->gameObject()->SetActive(true);
  Settle();
  Click("NotEnoughMoney/Buy");
  EXPECT_EQ(money, false);
  EXPECT_TRUE(Shown("Shop"));
}

// With 50 coins in the record the price of 6 looks covered, so the request goes out and it is the
// backend that refuses. The caller hears nothing at that point, because the player may still act
// on the pop-up; Cancel is what finally answers false.
TEST_F(ShelterTest, AnExchangeTheBackendRefusesIsShownAndChangesNoBalance) {
  // The record says 50 coins; the backend holds none.
  Record().HardCurrency = 50;
  // Has to exist before the click, as the message is logged while the exchange is handled.
  engine::LogCapture log;
  std::optional<bool> bought;
  Bones()->SetConversionInfo(100, Zelvo::Callback<bool>([&](bool ok) { bought = ok; }));
  Bones()->gameObject()->SetActive(true);
  Settle();
  Click("NotEnoughBones/Buy");
  EXPECT_FALSE(bought.has_value()) << "the pop-up stays up with the refusal";
  EXPECT_TRUE(Shown("NotEnoughBones"));
  EXPECT_FALSE(TextAt(Bones()->refusalText).empty());
  EXPECT_TRUE(log.Contains("Error converting money from hard to soft"));
  EXPECT_EQ(Record().HardCurrency, 0) << "put back to the backend's";
  EXPECT_EQ(Record().SoftCurrency, 0);
  Click("NotEnoughBones/Cancel");
  EXPECT_EQ(bought, false);
  EXPECT_FALSE(Shown("NotEnoughBones"));
}

TEST_F(ShelterTest, AnExchangeAtAnyOtherPriceIsRefused) {
  Grant(0, 20);
  // One coin below the right price of 6, one above it, and nothing at all. The 20 coins granted
  // would cover each of them, so a refusal can only be about the price, not the balance.
  for (int coins : {5, 7, 0}) {
    std::optional<bool> ok;
    // The first argument is the bones wanted, the second the coins offered for them.
    Online().ConvertSoftcoinsToHardcoins(100, coins, Zelvo::Callback<bool>([&](bool r) { ok = r; }));
    Settle();
    EXPECT_EQ(ok, false) << coins;
  }
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 0);
  EXPECT_EQ(Record().HardCurrency, 20);
}

// ---- the shelter ----

TEST_F(ShelterTest, TheCardsShowTheLandedRotationWithTheirPrices) {
  OpenShelter();
  const std::vector<int> sequence = Record().DogShelterSequence;
  ASSERT_GE(sequence.size(), 2u);
  const auto& offers = *Online().virtualGoodsDogShelter();
  for (std::size_t i = 0; i < 2; ++i) {
    const DogShelterItemCard* card = Shelter()->shopItems[i].Get();
    ASSERT_FALSE(card->IsComingSoonPreview()) << i;
    EXPECT_EQ(card->Item().dogID, sequence[i]);
    // The offers are searched by dog, since their order need not be that of the rotation. The
    // check that follows stops the test before an end iterator is dereferenced.
    const auto offer = std::find_if(offers.begin(), offers.end(), [&](const auto& o) { return o.dogID == sequence[i]; });
    ASSERT_NE(offer, offers.end());
    EXPECT_EQ(card->ItemID(), offer->itemID);
    // The pattern shows at most two decimals and drops trailing zeros: 150 reads "150" and 2.50
    // reads "2.5".
    EXPECT_EQ(TextAt(card->costText), Zelvo::NumberFormat::Format("{0:0.##}", {offer->costQuantity}));
    EXPECT_EQ(UiDriver::IsShown(card->costIcon.Get()->gameObject()), offer->costType != 5);
    // A dog's ID is its index in the catalogue list, and raceName is a text id that still has to
    // be looked up.
    EXPECT_EQ(TextAt(card->reward), ScreenTexts::Text(run_.dogs->list[static_cast<std::size_t>(sequence[i])].raceName, "?"));
    EXPECT_EQ(Shelter()->dogItemsCanvasGroup[i].Get()->alpha(), 1.0f);
  }
}

TEST_F(ShelterTest, PassingTheRotationTimeWhileTheShelterIsOpenListsAgainOnce) {
  OpenShelter();
  const Zelvo::DateTime next = Online().NextShopRefreshTime();
  // The rotation must still lie ahead, or the 30 frames below could already cause a new listing.
  ASSERT_GT((next - Online().ServerTimeNow()).TotalSeconds(), 0);
  int lists = 0;
  // Connected after the shelter was opened, so the listing done on opening is not counted.
  auto heard = Zelvo::Notifications<>::Connect(UsedEvents::GetDogShelterData, Zelvo::Callback<>([&] { ++lists; }));
  run_.Frames(30);
  EXPECT_EQ(lists, 0) << "before the rotation time";
  // Ticks are units of 100 ns, so dividing by 10,000 gives milliseconds since the Unix epoch. The
  // added 1000 puts the server one second past the rotation time.
  serverClock_->SetMs((next.Ticks() - Zelvo::DateTime::UnixEpochTicks) / 10'000 + 1000);
  // Asks for the time again, so that the client learns of the moved clock.
  Online().Get_ServerTime();
  Settle();
  // Many more frames than one listing needs: a refresh started anew on each frame would push the
  // count above 1.
  run_.Frames(60);
  EXPECT_EQ(lists, 1);
  EXPECT_GT((Online().NextShopRefreshTime() - Online().ServerTimeNow()).TotalSeconds(), 0) << "the next period";
  EXPECT_FALSE(Shelter()->WaitingOnRefresh());
}

TEST_F(ShelterTest, ASequenceDogWithNoOfferBecomesAComingSoonCardAndTheOthersStillShow) {
  OpenShelter();
  engine::LogCapture log;
  // The dog without an offer comes first, so its card has to move behind a good one. Only its
  // place in the row changes: in shopItems it stays at index 0, which is why the lookups below
  // still use 0 and 1.
  Record().DogShelterSequence = {99, 2};
  Shelter()->PrintItems(2);
  // The coming-soon card goes to the end of the row.
  const DogShelterItemCard* soon = Shelter()->shopItems[0].Get();
  const DogShelterItemCard* offer = Shelter()->shopItems[1].Get();
  EXPECT_TRUE(soon->IsComingSoonPreview());
  EXPECT_EQ(soon->transform()->GetSiblingIndex(), soon->transform()->parent()->childCount() - 1);
  EXPECT_FALSE(UiDriver::IsShown(soon->buyButtonGO.Get()));
  EXPECT_EQ(std::string(soon->icon.Get()->sprite), "Shelter/ComingSoon0");
  EXPECT_FALSE(offer->IsComingSoonPreview());
  EXPECT_EQ(offer->Item().dogID, 2);
  EXPECT_EQ(Shelter()->MissingOffers(), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Dog shelter item not found by ID 99"));
  for (const auto& group : Shelter()->dogItemsCanvasGroup) EXPECT_EQ(group.Get()->alpha(), 1.0f) << "the cards came in";
}

TEST_F(ShelterTest, TheComingSoonPreviewOffersNoAdoption) {
  // Plenty of bones, so that a lack of money cannot be what stops the adoption.
  Grant(5000, 0);
  OpenShelter();
  // With a single dog in the sequence, card 1 is left without one and becomes the preview.
  Record().DogShelterSequence = {1};
  Shelter()->PrintItems(1);
  DogShelterItemCard* soon = Shelter()->shopItems[1].Get();
  ASSERT_TRUE(soon->IsComingSoonPreview());
  soon->OnClickButton();  // its button is hidden: as if tapped anyway
  Settle();
  ASSERT_TRUE(Shown("Shelter/PopUp/Details"));
  EXPECT_EQ(Details()->CurrentInfo().dogID, 0) << "the preview always shows catalogue dog 0";
  EXPECT_TRUE(Details()->CurrentInfo().itemID.empty());
  EXPECT_FALSE(Shown("Shelter/PopUp/Details/Adopt"));
  engine::LogCapture log;
  // Called directly because the adopt button is hidden; the method itself has to refuse when the
  // dog has no offer.
  Details()->AdoptDog();
  Settle();
  EXPECT_TRUE(log.Contains("has no offer to adopt it with"));
  EXPECT_FALSE(TextAt(Details()->refusalText).empty());
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 5000);
}

TEST_F(ShelterTest, ADogAdoptedWithBonesOpensItsCeremonyAndLeavesTheOffers) {
  // Exactly the price of dog 1, so the adoption leaves zero bones.
  Grant(2500, 0);
  OpenShelter();
  ShowOnFirstCard(1, 2);
  TapAdopt(1);
  EXPECT_TRUE(Record().DogsData[1].adopted);
  EXPECT_EQ(Record().DogsData[1].name, "") << "the shelter's unlock names no dog yet";
  EXPECT_EQ(Record().SoftCurrency, 0);
  EXPECT_TRUE(Shown("DogAdopted"));
  EXPECT_FALSE(Shown("Shelter"));
  EXPECT_EQ(Ceremony()->CurrentDog(), 1);
  EXPECT_EQ(Screen()->CurrentDog(), 1);
  // The sequence written by ShowOnFirstCard still listed dog 1, so its absence after reopening
  // shows that the list was renewed after the adoption.
  Screen()->NavigationOnClickDogShelter();
  Settle();
  const auto& sequence = Record().DogShelterSequence;
  EXPECT_EQ(std::find(sequence.begin(), sequence.end(), 1), sequence.end());
  EXPECT_FALSE(CardOf(1));
}

TEST_F(ShelterTest, ABonesShortageInTheShelterIsBoughtAndTheAdoptionTriedAgain) {
  // Dog 1 costs 2500 bones, so 100 are missing, and these cost exactly the 6 coins. Buying them
  // makes 2400 + 100 = 2500, the adoption goes ahead without a second tap on the card, and both
  // balances end at zero.
  Grant(2400, 6);
  OpenShelter();
  ShowOnFirstCard(1, 2);
  TapAdopt(1);
  ASSERT_TRUE(Shown("NotEnoughBones"));
  EXPECT_EQ(Bones()->BonesToBuy(), 100);
  EXPECT_FALSE(Record().DogsData[1].adopted) << "nothing bought before the bones";
  Click("NotEnoughBones/Buy");
  EXPECT_TRUE(Record().DogsData[1].adopted);
  EXPECT_EQ(Record().SoftCurrency, 0);
  EXPECT_EQ(Record().HardCurrency, 0);
  EXPECT_TRUE(Shown("DogAdopted"));
}

TEST_F(ShelterTest, ARefusedAdoptionChargesNothingAndSaysSo) {
  OpenShelter();
  ShowOnFirstCard(2, 1);  // 150 coins
  // The record says 500 coins; the backend holds none.
  Record().HardCurrency = 500;
  // The 500 coins in the record cover the price of 150, so the client sends the adoption and the
  // refusal comes from the backend. The text must then appear on the details pop-up and in the
  // shelter, and the adopting state must end.
  TapAdopt(2);
  EXPECT_FALSE(Record().DogsData[2].adopted);
  EXPECT_EQ(Record().HardCurrency, 0) << "put back to the backend's";
  EXPECT_FALSE(Shown("DogAdopted"));
  EXPECT_TRUE(Shown("Shelter/PopUp/Details/Refusal"));
  EXPECT_FALSE(TextAt(Details()->refusalText).empty());
  EXPECT_FALSE(TextAt(Shelter()->refusalText).empty());
  EXPECT_FALSE(Details()->Adopting());
}

TEST_F(ShelterTest, ACoinsOfferIsComparedWithTheCoins) {
  // As a bare number 5000 is well above the price of 150, so a comparison with the wrong balance
  // would let the adoption through. There are no coins.
  Grant(5000, 0);
  OpenShelter();
  ShowOnFirstCard(2, 1);
  TapAdopt(2);
  EXPECT_FALSE(Shown("NotEnoughBones")) << "bones do not buy a coins offer";
  EXPECT_FALSE(Record().DogsData[2].adopted);
  EXPECT_FALSE(TextAt(Details()->refusalText).empty());
}

TEST_F(ShelterTest, ARealMoneyDogOpensItsCeremonyOnItsUnlock) {
  OpenShelter();
  ShowOnFirstCard(ShelterDemo::kRealMoneyDog, 1);
  // Pressed directly instead of through TapAdopt, which expects the details pop-up that this kind
  // of offer skips.
  Click("Shelter/Content/Offers/Card0/Buy");
  EXPECT_TRUE(Record().DogsData[ShelterDemo::kRealMoneyDog].adopted);
  // The purchase has been confirmed to the store by the time the dog is unlocked, so none is left
  // open.
  EXPECT_TRUE(platform::Store::Get().Unconfirmed().empty());
  EXPECT_FALSE(Shown("Shelter/PopUp")) << "a real-money offer never opens the confirmation pop-up";
  EXPECT_TRUE(Shown("DogAdopted"));
  EXPECT_EQ(Ceremony()->CurrentDog(), ShelterDemo::kRealMoneyDog);
  EXPECT_FALSE(Details()->RealMoneyDog());
}

// ---- the ceremony ----

class CeremonyTest : public ShelterTest {
 protected:
  // The ceremony of dog `dog`, opened as the shelter opens it, up to its name screen.
  void OpenCeremony(int dog, int sex) {
    // The screen always gets dog 0, which the scene can show, while the ceremony is given `dog`
    // afterwards. That lets a test use an ID the backend does not know, such as 99.
    Screen()->SelectDog(0);
    Screen()->DogAdopted();
    Ceremony()->SetDog(dog);
    run_.Frames(40);
    Click("DogAdopted/Congratulations/Next");
    // Set by a direct call and not by a button, so that a value outside the two choices can be
    // passed too.
    Ceremony()->SetDogSex(sex);
    Settle();
    ASSERT_TRUE(Shown("DogAdopted/Name"));
  }
  // The id doubles as the fallback, so a text missing from the language shows up by its id.
  std::string Localised(const char* id) { return ScreenTexts::Text(id, id); }
};

TEST_F(CeremonyTest, TheSexDecidesThePlaceholderTheTextsAndWhatIsSent) {
  const DogInfo& dog = run_.dogs->list[0];
  // The value 7 covers a sex outside the two known ones: it is stored as UNDEFINED but takes the
  // female placeholder and texts, so only 0 leads to the male ones.
  const struct {
    int sex;
    DogSex stored;
    std::string placeholder;
    const char* nameText;
    const char* homeText;
  } cases[] = {{0, DogSex::BOY, dog.placeHolder_Male, "DOG_CENTER_ADOPT_004_M", "DOG_CENTER_ADOPT_010_M"},
               {1, DogSex::GIRL, dog.placeholder_Female, "DOG_CENTER_ADOPT_004_F", "DOG_CENTER_ADOPT_010_F"},
               {7, DogSex::UNDEFINED, dog.placeholder_Female, "DOG_CENTER_ADOPT_004_F", "DOG_CENTER_ADOPT_010_F"}};
  // All three cases run on the same dog in the same scene, so each has to close the ceremony
  // completely before the next opens it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sex);
    OpenCeremony(0, c.sex);
    HUD_DogAdoptedPanel* ceremony = Ceremony();
    const std::string proposed = Localised(c.placeholder.c_str());
    EXPECT_EQ(ceremony->field.Get()->text(), proposed);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the label begins with the text; more may follow it.
    EXPECT_EQ(TextAt(ceremony->screen3Text).rfind(ScreenTexts::ReplaceAll(Localised(c.nameText), "<dogname>", proposed), 0), 0u);
    Click("DogAdopted/Name/Accept");
    const std::string confirmation = TextAt(ceremony->screen4Text);
    EXPECT_EQ(confirmation.find("<dogname>"), std::string::npos);
    EXPECT_EQ(confirmation.find("<playername>"), std::string::npos);
    // The celebration waits for the backend's answer.
    const int celebrations = ceremony->Celebrations();
    engine::Button* next = tree::Find<engine::Button>(Root(), "DogAdopted/Confirmation/Next");
    // Uses the driver directly, because the waiting state has to be seen before Settle lets the
    // backend's answer arrive. The celebration count is compared with the one taken just before,
    // as it carries over from earlier cases.
    ASSERT_TRUE(UiDriver::Click(next));
    EXPECT_TRUE(ceremony->WaitingForName());
    EXPECT_EQ(ceremony->Celebrations(), celebrations);
    Settle();
    EXPECT_EQ(ceremony->Celebrations(), celebrations + 1);
    EXPECT_TRUE(Shown("DogAdopted/Celebration"));
    EXPECT_NE(TextAt(ceremony->screen5Text).find(ScreenTexts::ReplaceAll(Localised(c.homeText), "<dogname>", proposed)),
              std::string::npos);
    EXPECT_EQ(Record().DogsData[0].name, proposed) << "the placeholder accepted unchanged is the name";
    EXPECT_EQ(Record().DogsData[0].sex, c.stored);
    EXPECT_EQ(ceremony->SelectedSex(), c.stored);
    Click("DogAdopted/Celebration/Next");
    Click("DogAdopted/Farewell/Close");
    EXPECT_FALSE(Shown("DogAdopted"));
    EXPECT_TRUE(Shown("Navigation"));
  }
}

TEST_F(CeremonyTest, ANameOutsideTheRuleStaysOnTheNameScreenAndIsNotSent) {
  OpenCeremony(0, 0);
  const std::string before = Record().DogsData[0].name;
  // In turn: empty, empty once trimmed, holding a character that is not allowed, and 26 characters
  // long.
  for (const char* typed : {"", "   ", "Lu<na", "a name far too long for it"}) {
    SCOPED_TRACE(typed);
    // The field opens with the proposed placeholder in it, so without clearing it the typed text
    // would not be tested alone.
    UiDriver::Clear(Ceremony()->field.Get());
    UiDriver::Type(Ceremony()->field.Get(), typed);
    Click("DogAdopted/Name/Accept");
    EXPECT_TRUE(Shown("DogAdopted/Name"));
    EXPECT_FALSE(Shown("DogAdopted/Confirmation"));
    EXPECT_FALSE(TextAt(Ceremony()->nameRefusalText).empty());
  }
  EXPECT_EQ(Record().DogsData[0].name, before);
  // Trimmed, it is taken.
  UiDriver::Clear(Ceremony()->field.Get());
  UiDriver::Type(Ceremony()->field.Get(), "  Luna ");
  Click("DogAdopted/Name/Accept");
  EXPECT_EQ(Ceremony()->field.Get()->text(), "Luna");
  EXPECT_TRUE(Shown("DogAdopted/Confirmation"));
}

TEST_F(CeremonyTest, ARefusedNameChangeGoesBackToTheNameScreenWithARetry) {
  // A dog the backend does not have: it refuses the name.
  OpenCeremony(99, 1);
  UiDriver::Clear(Ceremony()->field.Get());
  UiDriver::Type(Ceremony()->field.Get(), "Luna");
  Click("DogAdopted/Name/Accept");
  Click("DogAdopted/Confirmation/Next");
  EXPECT_TRUE(Shown("DogAdopted/Name")) << "back to the name";
  EXPECT_FALSE(TextAt(Ceremony()->nameRefusalText).empty());
  EXPECT_FALSE(Shown("DogAdopted/Celebration"));
  EXPECT_FALSE(Shown("DogAdopted/Farewell"));
  EXPECT_EQ(Ceremony()->Celebrations(), 0) << "no celebration before the backend took a name";
  // The retry, for a dog it has.
  Ceremony()->SetDog(0);
  // The field is not typed into again: "Luna" is still there from the refused attempt, and the
  // name stored at the end proves it.
  Click("DogAdopted/Name/Accept");
  Click("DogAdopted/Confirmation/Next");
  EXPECT_TRUE(Shown("DogAdopted/Celebration"));
  EXPECT_EQ(Ceremony()->Celebrations(), 1);
  EXPECT_EQ(Record().DogsData[0].name, "Luna");
}

TEST_F(CeremonyTest, TheCameraGlidesToTheDogAndBack) {
  engine::Transform* camera = engine::Camera::main()->transform();
  // Taken before the ceremony opens, as the camera leaves this place once it follows the dog.
  const engine::Vector3 home = camera->position();
  OpenCeremony(0, 0);
  HUD_DogAdoptedPanel* c = Ceremony();
  const engine::Transform* dog = Screen()->GetCurrentDogAnimator()->transform();
  // The offset is measured along the dog's own forward and right axes, but its height along the
  // world's up. With an offset of (0, 1, 2) the goal would lie two units in front of the dog and
  // one above it.
  const engine::Vector3 goal = dog->position() + dog->forward() * c->offset.z + engine::Vector3::Up() * c->offset.y +
                               dog->right() * c->offset.x;
  // The glide slows as it nears its goal: step until the camera, once it
  // moved, rests (under a millimetre a frame), for at most 30 s.
  auto glide = [&] {
    engine::Vector3 last = camera->position();
    bool moved = false;
    // That is 900 frames, or 30 s at 30 frames a second. Running out of them is not reported here;
    // the distance check after the call then decides.
    for (int frame = 0; frame < 30 * 30; ++frame) {
      run_.Frames(1);
      const float step = (camera->position() - last).Magnitude();
      // Without `moved`, the first still frame before the glide begins would already count as
      // rest.
      if (moved && step < 0.001f) return;
      moved = moved || step >= 0.001f;
      last = camera->position();
    }
  };
  glide();
  EXPECT_LT((camera->position() - goal).Magnitude(), 0.05f);
  EXPECT_TRUE(c->FollowingDog());
  Click("DogAdopted/Name/Accept");
  Click("DogAdopted/Confirmation/Next");
  Click("DogAdopted/Celebration/Next");
  // Leaving the celebration ends the following, which sends the camera home; the second glide
  // waits for that.
  EXPECT_FALSE(c->FollowingDog());
  glide();
  EXPECT_LT((camera->position() - home).Magnitude(), 0.05f);
}

}  // namespace
