/*
 * Drives a headless playthrough of the shelter: funds a test player, adopts a dog for bones
 * through a shortage and a dog for real money, each with its ceremony, then tries adoptions that
 * must be refused. Demo runs the steps in order, sharing one Run (services, clock, screen) and one
 * Stage, and the first step to fail skips those after it. Taps go through Click, which settles the
 * requests, so each step can read the panels and the player's record straight afterwards.
 * Stage::Open has to come before anything else, since it sets up the folder, clocks, log sink,
 * services and traced transport, and Stage::Close undoes the process-wide changes. The free
 * functions at the end hold the set-up and waiting code that Demo builds on.
 */
#include "game/screens/demo/shelter_demo.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "game/care/demo/demo_backend.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/dog_shelter.h"
#include "game/screens/hud_dog_adopted_panel.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/shortage_popups.h"
#include "platform/backend_client.h"
#include "platform/build_settings.h"
#include "platform/store.h"

namespace ShelterDemo {

namespace {

namespace tree = engine::tree;
using Json = platform::BackendData;
using engine::UiDriver;
using HomeDemo::ButtonState;

// 2026-12-27 14:00 UTC: a winter afternoon, 15:00 on the device one hour east.
constexpr std::int64_t kStartMs = 1798380000000;
constexpr int kOffsetMinutes = 60;

// Gives the live record, not a copy, so NoGood() can forge a balance through it. Needs
// MainGame::dataManager to be set; Summary() tests that first because it also runs after a failed
// start.
Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }

std::string Shown(const engine::GameObject* go) { return go && UiDriver::IsShown(go) ? "shown" : "hidden"; }

// Makes a label fit on one printed line: size tags go, line breaks become spaces, then trailing
// spaces are cut. For example "Luna<size=1>\n </size>" becomes "Luna\n ", then "Luna" and two
// spaces, then "Luna". Leading spaces stay.
std::string Plain(std::string text) {
  // Only these exact tags are removed; a label with another size keeps its opening tag in the
  // output.
  for (const char* tag : {"<size=1>", "</size>"})
    for (std::size_t at; (at = text.find(tag)) != std::string::npos;) text.erase(at, std::string(tag).size());
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A missing label prints as "(none)", which keeps it apart from a label that is there but empty.
std::string TextOf(const engine::Ref<engine::Text>& label) {
  const engine::Text* t = label.Get();
  return t ? Plain(t->text) : std::string("(none)");
}

// The whole demonstration's state.
class Demo {
 public:
  explicit Demo(std::ostream& out) : out_(out) { run_.out = &out; }

  // The steps are chained with &&, so each may rely on what the one before it left on screen. The
  // summary is printed even after a failure, to show how far the run got.
  int Run() {
    out_ << "glorp: the dog shelter and adoption on the home screen, headless, on a backend in this process\n";
    bool ok = Start() && HomeDemo::OpenHomePastTheGift(run_) && Fund() && ListCards() && AdoptBoth() && NoGood();
    // A step can return false without having reported why; this gives such a run a reason, and
    // leaves a reason already reported as it is.
    if (!ok && !run_.failed) run_.Fail("a step did not go as the backend decided");
    Summary();
    // The exit code is taken before Stop(), while the folder, the clock and the log sink of the
    // run are still in place.
    const int code = HomeDemo::Finish(run_);
    Stop();
    return code;
  }

 private:
  HUD_MainMenu* Screen() { return run_.home.screen; }
  engine::GameObject* Root() { return run_.home.root; }
  DogShelterController* Shelter() { return tree::Find<DogShelterController>(Root(), "Shelter"); }
  HUD_DogAdoptedPanel* Ceremony() { return tree::Find<HUD_DogAdoptedPanel>(Root(), "DogAdopted"); }
  engine::Button* ButtonAt(std::string_view path) { return tree::Find<engine::Button>(Root(), path); }
  // Returns false so that a step can end with "condition || Fail(...)" or "return Fail(...)".
  bool Fail(const std::string& what) {
    run_.Fail(what);
    return false;
  }
  // A true result means that the button took the tap and the requests were settled, not that the
  // game accepted the action; callers check the outcome themselves.
  bool Click(std::string_view path) {
    engine::Button* button = ButtonAt(path);
    if (!button || !UiDriver::Click(button)) return Fail("the button " + std::string(path) + " cannot be tapped");
    Settle(run_);
    return true;
  }

  // The empty second value of the setup is the parent folder, which makes Stage::Open use the
  // system's temporary directory. transport_ is copied only after a successful start, so Summary()
  // has to cope with it being null.
  bool Start() {
    const bool started = stage_.Open(run_, out_,
                                     {"glorp-shelter-demo", {}, kStartMs, kOffsetMinutes,
                                      [](Net::GameServices::Options& options) { SellDogForRealMoney(options); },
                                      Described});
    if (!started) return false;
    transport_ = stage_.transport;
    out_ << "Real-money shelter good: " << kRealMoneyGood << " (dog #" << kRealMoneyDog << ", store product "
         << RealMoneyProduct() << ")\n";
    return true;
  }

  void Stop() { stage_.Close(); }

  // Asks the backend for the player's data before printing, so the figures are the backend's even
  // when the local record was changed, as NoGood() does.
  void Balances(const std::string& after) {
    run_.services->Manager().RefreshPlayerData({});
    Settle(run_);
    // The counters run to the balances they were told of.
    run_.Frames(90);
    // Shows "-" when the screen has no such counter.
    const auto counter = [](CoinIndicator* c) { return c ? TextOf(c->coinText) : std::string("-"); };
    out_ << "Balances after " << after << ": bones " << Record().SoftCurrency << ", coins " << Record().HardCurrency
         << " (counters show " << counter(run_.home.bones) << " and " << counter(run_.home.coins) << ")\n";
  }

  // Must be called before the tap that leads to a ceremony, because the ceremony moves the camera.
  // The position is only printed beside the final one for comparison; no step fails on a
  // difference.
  void NoteCamera() {
    if (engine::Camera* camera = engine::Camera::main()) cameraHome_ = camera->transform()->position();
  }

  // Grants the currency on the backend, gives the player a name, then tells the counters about the
  // new amounts. The bones are meant to fall short of the dog's price, since AdoptWithShortage()
  // expects the shortage pop-up; raise the 2400 with care.
  bool Fund() {
    run_.Step("Bones and coins for the shelter");
    out_ << "The developers' grant, on a test account for its length: 2400 bones, 16 coins\n";
    if (!Grant(run_, 2400, 16)) return Fail("the developers' grant was refused");
    std::optional<bool> named;
    run_.services->Manager().PlayerChangeData("Ann", Zelvo::Callback<bool>([&](bool ok) { named = ok; }));
    // Waits for an answer of either kind. A refused name does not fail the step; it shows in the
    // name printed next.
    run_.Until([&] { return named.has_value(); });
    out_ << "The player's name: \"" << run_.services->Manager().DisplayName() << "\"\n";
    // As the hacks panel's grant does: the counters count to the new balances.
    Zelvo::Raise(UsedEvents::AddSoftCoins, 2400);
    Zelvo::Raise(UsedEvents::AddHardCoins, 16);
    Balances("the grant");
    return true;
  }

  // shopItems and dogItemsCanvasGroup are read with the same index, so entry i of both must belong
  // to the same card. Empty slots are skipped, and a card without a canvas group counts as fully
  // shown (1.0).
  void PrintCards() {
    DogShelterController* shelter = Shelter();
    for (std::size_t i = 0; i < shelter->shopItems.size(); ++i) {
      const DogShelterItemCard* card = shelter->shopItems[i].Get();
      if (!card) continue;
      const engine::CanvasGroup* group = shelter->dogItemsCanvasGroup[i].Get();
      out_ << "Card " << i << ": \"" << TextOf(card->reward) << "\"";
      // A preview is printed by its picture alone; its item and price are not read.
      if (card->IsComingSoonPreview()) {
        out_ << ", coming soon, picture " << std::string(card->icon.Get()->sprite);
      } else {
        const engine::Image* cost = card->costIcon.Get();
        out_ << ", dog #" << card->Item().dogID << " (" << card->ItemID() << "), price " << TextOf(card->costText)
             << " " << (card->Item().costType == 5 ? "real money" : cost ? std::string(cost->sprite) : "");
      }
      out_ << ", button " << ButtonState(card->buyButton.Get()) << ", shown " << (group ? group->alpha() : 1.0f)
           << "\n";
    }
    out_ << "Shelter sequence " << Sequence() << "\n";
  }

  // Writes the record's order of offers as a list: entries 4 and 7 give "[4, 7]", and an empty
  // sequence gives "[]".
  std::string Sequence() {
    std::string text = "[";
    for (std::size_t i = 0; i < Record().DogShelterSequence.size(); ++i)
      text += (i ? ", " : "") + std::to_string(Record().DogShelterSequence[i]);
    return text + "]";
  }

  bool OpenShelter() {
    out_ << "Tap: the shelter tab\n";
    if (!Click("Navigation/ShelterTab")) return false;
    PrintCards();
    return true;
  }

  bool ListCards() {
    run_.Step("The shelter");
    return OpenShelter();
  }

  // The card that shows an offer of that cost type.
  std::optional<std::size_t> CardOf(int costType) {
    // The callers use 3 for bones, 4 for coins and 5 for real money. The first matching card wins
    // and previews are passed over. An empty result is a normal answer for AdoptBoth(), which then
    // looks for the other kind.
    DogShelterController* shelter = Shelter();
    for (std::size_t i = 0; i < shelter->shopItems.size(); ++i)
      if (const DogShelterItemCard* card = shelter->shopItems[i].Get();
          card && !card->IsComingSoonPreview() && card->Item().costType == costType)
        return i;
    return std::nullopt;
  }

  // Needs the details pop-up to exist in the tree. The price colour is judged by its green part:
  // white has 1 and red has 0, so anything under 0.5 is reported as red.
  void PrintDetails() {
    const HUD_DogShelter_DogInfo* d = tree::Find<HUD_DogShelter_DogInfo>(Root(), "Shelter/PopUp/Details");
    const engine::Text* price = d->buttonPrice.Get();
    out_ << "Details: \"" << TextOf(d->dogNameText) << "\", " << TextOf(d->dogRaceText) << "; speed "
         << TextOf(d->dogSpeedText) << ", tank " << TextOf(d->dogTankText) << ", glorp " << TextOf(d->dogGlorpText)
         << "\n  \"" << TextOf(d->dogDescriptionText) << "\"\n  Adopt " << ButtonState(d->adoptButton.Get())
         << ", price " << TextOf(d->buttonPrice) << " in " << (price && price->color.g < 0.5f ? "red" : "white");
    const std::string refusal = TextOf(d->refusalText);
    out_ << (refusal.empty() ? "" : ", says \"" + refusal + "\"") << "\n";
  }

  // Expects the shelter to be open. It opens the bones card, taps Adopt to bring up the shortage
  // pop-up, and buys the missing bones with coins; the game then repeats the adoption by itself
  // and opens the ceremony, which is left on screen for Ceremony(sex, name).
  bool AdoptWithShortage() {
    run_.Step("A bones shortage, bought with coins, then the adoption");
    const std::optional<std::size_t> card = CardOf(3);
    if (!card) return Fail("no card offers a dog for bones");
    out_ << "Tap: card " << *card << "\n";
    if (!Click("Shelter/Content/Offers/Card" + std::to_string(*card) + "/Buy")) return false;
    PrintDetails();
    out_ << "Tap: Adopt\n";
    // The count is taken before the tap, so the difference shows how many requests Adopt itself
    // caused when the bones were short.
    const int before = transport_->sent;
    if (!Click("Shelter/PopUp/Details/Adopt")) return false;
    HUD_NotEnoughBones* shortage = tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones");
    out_ << "Requests sent: " << transport_->sent - before << "\n";
    out_ << "Pop-up " << Shown(shortage->gameObject()) << ": \"" << TextOf(shortage->description) << "\"; "
         << shortage->BonesToBuy() << " bones missing, for " << TextOf(shortage->coinsText) << " coins in "
         << (shortage->coinsText.Get()->color.g < 0.5f ? "red" : "white") << "; Buy "
         << ButtonState(shortage->buyButton.Get()) << "\n";
    NoteCamera();
    out_ << "Tap: Buy (the adoption is tried again once the bones are bought)\n";
    if (!Click("NotEnoughBones/Buy")) return false;
    // Click() has settled once already, but the purchase is followed by a second action, the
    // adoption. Settle() does not wait for requests sent during its last frames, so a second pass
    // catches them.
    Settle(run_);
    out_ << "Pop-up " << Shown(shortage->gameObject()) << "; shelter " << Shown(Screen()->dogShelterPanel.Get()->gameObject())
         << "; ceremony " << Shown(Ceremony()->gameObject()) << "\n";
    // The dog is taken from the ceremony and used as an index into DogsData; at() throws if the
    // ceremony holds no valid dog, rather than reading another entry.
    const int dog = Ceremony()->CurrentDog();
    out_ << "Dog #" << dog << " adopted: " << (Record().DogsData.at(static_cast<std::size_t>(dog)).adopted ? "yes" : "no")
         << ", name \"" << Record().DogsData.at(static_cast<std::size_t>(dog)).name << "\" (none until the ceremony)\n";
    Balances("the exchange and the adoption");
    return Record().DogsData.at(static_cast<std::size_t>(dog)).adopted || Fail("the adoption did not happen");
  }

  // Walks the six screens of a ceremony that is already open. A non-empty name is typed after a
  // first try with a name that should be refused; an empty one keeps the name the field proposes.
  // It ends back on the home screen with the balances printed.
  bool Ceremony(EnumKorvane::DogSex sex, const std::string& name) {
    run_.Step("The adoption ceremony");
    HUD_DogAdoptedPanel* c = Ceremony();
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return Fail("the home scene has no main camera");
    // Gives the camera time to move before its position is read.
    run_.Frames(20);
    const engine::Vector3 start = camera->transform()->position();
    out_ << "Screen 1: \"" << TextOf(c->congratsText) << "\"; camera at " << CareDemo::VectorText(start) << ", following the dog: "
         << (c->FollowingDog() ? "yes" : "no") << "\n";
    if (!Click("DogAdopted/Congratulations/Next")) return false;
    out_ << "Screen 2: \"" << TextOf(engine::Ref<engine::Text>(tree::Find<engine::Text>(Root(), "DogAdopted/Sex/Text"))) << "\"; Boy "
         << ButtonState(ButtonAt("DogAdopted/Sex/Boy")) << ", Girl " << ButtonState(ButtonAt("DogAdopted/Sex/Girl")) << "\n";
    const bool boy = sex == EnumKorvane::DogSex::BOY;
    out_ << "Tap: " << (boy ? "Boy" : "Girl") << "\n";
    if (!Click(boy ? "DogAdopted/Sex/Boy" : "DogAdopted/Sex/Girl")) return false;
    engine::InputField* field = c->field.Get();
    out_ << "Screen 3: \"" << TextOf(c->screen3Text) << "\"; the name field proposes \"" << field->text() << "\"\n";
    if (!name.empty()) {
      out_ << "Typed: \"Pep<per\"\n";
      // The field already holds the proposed name, so it is cleared before typing; it is cleared
      // again below to drop the refused text.
      UiDriver::Clear(field);
      // The "<" is what should make the name unacceptable. The tap on Accept still succeeds, and
      // the refusal is seen in screen 3 staying up with its message.
      UiDriver::Type(field, "Pep<per");
      if (!Click("DogAdopted/Name/Accept")) return false;
      out_ << "Still on screen 3: " << Shown(c->namePanel.Get()->gameObject()) << ", says \"" << TextOf(c->nameRefusalText)
           << "\"; nothing sent\n";
      out_ << "Typed: \"" << name << "\"\n";
      UiDriver::Clear(field);
      UiDriver::Type(field, name);
    } else {
      out_ << "The proposed name kept\n";
    }
    if (!Click("DogAdopted/Name/Accept")) return false;
    out_ << "Screen 4: \"" << TextOf(c->screen4Text) << "\"\n";
    out_ << "Tap: Next (the name goes to the backend; the celebration waits for its answer)\n";
    // Click() returns after the backend's answer has been handled, so the record read below can
    // already hold the new name and sex.
    if (!Click("DogAdopted/Confirmation/Next")) return false;
    const int dog = c->CurrentDog();
    const Data::PlayerDogData& record = Record().DogsData.at(static_cast<std::size_t>(dog));
    out_ << "Screen 5: \"" << TextOf(c->screen5Text) << "\"; particles "
         << (c->celebrationParticles.Get() && c->celebrationParticles.Get()->isPlaying() ? "playing" : "stopped")
         << ", celebrations " << c->Celebrations() << "\n";
    out_ << "Dog #" << dog << ": \"" << record.name << "\", sex "
         << (record.sex == EnumKorvane::DogSex::BOY ? "boy" : record.sex == EnumKorvane::DogSex::GIRL ? "girl" : "undefined")
         << "\n";
    // Lets the camera come to rest by the dog, so that its position can be compared with the
    // authored offset.
    run_.Frames(60);
    engine::Transform* dogModel = Screen()->GetCurrentDogAnimator() ? Screen()->GetCurrentDogAnimator()->transform() : nullptr;
    out_ << "Camera at " << CareDemo::VectorText(camera->transform()->position()) << ", authored offset " << CareDemo::VectorText(c->offset) << " from the dog at "
         << (dogModel ? CareDemo::VectorText(dogModel->position()) : std::string("-")) << "\n";
    if (!Click("DogAdopted/Celebration/Next")) return false;
    out_ << "Screen 6: \"" << TextOf(c->screen6Text) << "\"; camera going back: " << (c->FollowingDog() ? "no" : "yes") << "\n";
    // The way back takes frames too; reading the position at once would catch the camera on its
    // way.
    run_.Frames(90);
    out_ << "Camera at " << CareDemo::VectorText(camera->transform()->position()) << " (before the ceremony: " << CareDemo::VectorText(cameraHome_) << ")\n";
    if (!Click("DogAdopted/Farewell/Close")) return false;
    out_ << "Ceremony " << Shown(c->gameObject()) << "; header " << Shown(Screen()->playerDataPanel.Get()->gameObject())
         << ", tab bar " << Shown(Screen()->navigationPanel.Get()->gameObject()) << ", home "
         << Shown(Screen()->mainMenuPanel.Get()->gameObject()) << "; home dog \"" << TextOf(Screen()->dogName) << "\"\n";
    Balances("the ceremony");
    return true;
  }

  // A dog for bones (with a shortage) and the real-money dog, each with its
  // ceremony, in the order the rotation shows them.
  bool AdoptBoth() {
    bool bones = false, money = false;
    // Two rounds, one adoption each, with bones tried first. If round 0 shows both kinds, bones
    // are used then and real money in round 1; if it shows only the real-money dog, the order
    // turns round. A second round that offers only the kind already done fails.
    for (int round = 0; round < 2; ++round) {
      if (round > 0) {
        // The first round uses the shelter that ListCards() left open; the ceremony ends on the
        // home screen, so the second has to open it again.
        run_.Step("The shelter again");
        if (!OpenShelter()) return false;
      }
      if (!bones && CardOf(3)) {
        bones = AdoptWithShortage() && Ceremony(EnumKorvane::DogSex::BOY, "Pepper");
        if (!bones) return false;
      } else if (!money && CardOf(5)) {
        money = RealMoney() && Ceremony(EnumKorvane::DogSex::GIRL, "");
        if (!money) return false;
      } else {
        return Fail("the shelter shows neither a dog for bones nor one for real money");
      }
    }
    return true;
  }

  // Unlike the bones card, this card's Buy goes straight to the store, with no details pop-up in
  // between. The ceremony is left open for the caller to walk through.
  bool RealMoney() {
    run_.Step("A shelter dog for real money");
    const std::optional<std::size_t> card = CardOf(5);
    if (!card) return Fail("no card offers a dog for real money");
    NoteCamera();
    out_ << "Tap: card " << *card << " (the store's purchase; no confirmation pop-up)\n";
    if (!Click("Shelter/Content/Offers/Card" + std::to_string(*card) + "/Buy")) return false;
    // Payment, its confirmation and the adoption follow one another, so one more pass picks up
    // requests started late in the first.
    Settle(run_);
    out_ << "Store: " << (platform::Store::Get().Unconfirmed().empty() ? "paid and confirmed" : "a purchase left unconfirmed")
         << "; pop-up " << Shown(Shelter()->popUpPanel.Get()->gameObject()) << "; ceremony " << Shown(Ceremony()->gameObject())
         << " for dog #" << Ceremony()->CurrentDog() << "\n";
    Balances("the purchase");
    // Checks the dog tied to the real-money good, not whichever dog the ceremony shows.
    return Record().DogsData.at(kRealMoneyDog).adopted || Fail("the real-money dog was not adopted");
  }

  // Makes three attempts: the preview's adopt button, a coins offer with a forged balance, and a
  // bare unlock request. The first two are printed for the reader, and the verdict is reached at
  // the end on the dog of the coins offer.
  bool NoGood() {
    run_.Step("Adoptions with no good, refused");
    if (!OpenShelter()) return false;
    DogShelterController* shelter = Shelter();
    HUD_DogShelter_DogInfo* details = shelter->dogInfoPanel.Get();
    // The coming-soon preview.
    std::optional<std::size_t> soon;
    // There is no early exit, so with several previews the last one is used.
    for (std::size_t i = 0; i < shelter->shopItems.size(); ++i)
      if (shelter->shopItems[i].Get()->IsComingSoonPreview()) soon = i;
    if (!soon) return Fail("no coming-soon card");
    out_ << "Coming-soon card " << *soon << ": its button is " << ButtonState(shelter->shopItems[*soon].Get()->buyButton.Get())
         << "; the preview opened as the card would open it\n";
    // Calls the card's handler directly, because the tap is to be tried whatever state the button
    // is in. AdoptDog() below is called directly for the same reason.
    shelter->shopItems[*soon].Get()->OnClickButton();
    Settle(run_);
    PrintDetails();
    int before = transport_->sent;
    out_ << "A forged tap on its adopt button\n";
    details->AdoptDog();
    Settle(run_);
    out_ << "Requests sent: " << transport_->sent - before << "; the pop-up says \"" << TextOf(details->refusalText) << "\"\n";
    // The pop-up is closed before another card is tapped.
    if (!Click("Shelter/PopUp/Close")) return false;
    // A coins offer with coins the record was told it has but the backend never gave.
    const std::optional<std::size_t> coins = CardOf(4);
    if (!coins) return Fail("no card offers a dog for coins");
    out_ << "Tap: card " << *coins << "\n";
    if (!Click("Shelter/Content/Offers/Card" + std::to_string(*coins) + "/Buy")) return false;
    PrintDetails();
    const int dog = shelter->shopItems[*coins].Get()->Item().dogID;
    out_ << "The record is forged to hold 500 coins; Tap: Adopt\n";
    // Changes only the local record, enough for the game to let the tap through. The backend
    // decides on its own balance, and the refresh in Balances() afterwards brings its values back.
    Record().HardCurrency = 500;
    if (!Click("Shelter/PopUp/Details/Adopt")) return false;
    out_ << "Dog #" << dog << " adopted: " << (Record().DogsData.at(static_cast<std::size_t>(dog)).adopted ? "yes" : "no")
         << "; pop-up " << Shown(shelter->popUpPanel.Get()->gameObject()) << "\n";
    Balances("the refused purchase (the backend's values)");
    // The unlock alone, without a good bought.
    out_ << "UNLOCK_DOG for dog #" << dog << " without a good\n";
    std::optional<bool> unlocked;
    run_.services->Manager().UnlockDog(dog, "", EnumKorvane::DogSex::UNDEFINED, "Dog Shelter",
                                       Zelvo::Callback<bool>([&](bool ok) { unlocked = ok; }));
    Settle(run_);
    out_ << "Adopted: " << (unlocked.value_or(false) ? "yes" : "no") << "\n";
    // No answer counts as a failure here: value_or(true) treats it as an unlock, although the line
    // above prints "no" for it. The second test looks at the same dog as the forged purchase, so
    // that purchase going through would be caught as well.
    refusalsSeen_ = !unlocked.value_or(true) && !Record().DogsData.at(static_cast<std::size_t>(dog)).adopted;
    return refusalsSeen_ || Fail("an adoption with no good was not refused");
  }

  // Must work after any failure, even of Start(): without a data manager there is nothing to list,
  // and without a transport the request counts are printed as 0.
  void Summary() {
    run_.Step("Shelter summary");
    if (!Comp::MainGame::dataManager) return;
    for (const Data::PlayerDogData& dog : Record().DogsData)
      if (dog.adopted) out_ << "Dog #" << dog.id << " \"" << dog.name << "\"\n";
    out_ << "Requests sent " << (transport_ ? transport_->sent : 0) << ", refused " << (transport_ ? transport_->refused : 0)
         << "; log warnings " << stage_.warnings << ", errors " << stage_.errors << "\n";
  }

  std::ostream& out_;
  HomeDemo::Run run_;
  Stage stage_;
  std::shared_ptr<CareDemo::TracedTransport> transport_;
  bool refusalsSeen_ = false;
  engine::Vector3 cameraHome_;  // where the camera stood before the ceremony
};

}  // namespace

// What the traced transport prints of a request: the events and named
// requests; the account reads and clock readings come with most steps and
// are left out.
std::string Described(const platform::BackendData& request) {
  // Anything that is not an object leaves both texts empty and so gives an empty description, the
  // same result as for a request that is left out.
  const std::string kind = request.is_object() ? request.value("@class", "") : "";
  std::string what = request.is_object() ? request.value("eventKey", "") : "";
  if (kind == "AccountDetailsRequest" || what == "GET_TIME" || (what.empty() && kind.empty())) return {};
  // An event prints its key and attributes, with "{}" when it has none. Other requests print their
  // class, followed by the short code if there is one; dump() keeps the quotes around it.
  if (what.empty()) {
    what = kind;
    if (request.contains("shortCode")) what += " " + request["shortCode"].dump();
  } else {
    what += " " + request.value("attributes", platform::BackendData::object()).dump();
  }
  return what;
}

// The store's id for the good. The suffix must stay the same as in the catalogue entry written by
// SellDogForRealMoney().
std::string RealMoneyProduct() { return platform::BuildSettings::Current().storePackageId + ".shelterdog3"; }

// Rewrites one good of the catalogue to cost real money, hands the changed catalogue to the
// backend's options, and makes sure the store sells the matching product. Without a catalogue it
// logs an error and changes nothing.
void SellDogForRealMoney(Net::GameServices::Options& options) {
  std::optional<nlohmann::json> catalog = engine::Assets::LoadJson("Backend/VirtualGoods");
  if (!catalog || !catalog->contains("virtualGoods")) {
    engine::Log::Error("ShelterDemo: no virtual goods catalogue in the assets");
    return;
  }
  for (auto& good : (*catalog)["virtualGoods"])
    if (good.value("shortCode", "") == kRealMoneyGood) {
      good["googlePlayProductId"] = "{package}.shelterdog3";
      // Indexing creates propertySet and Data if the good lacks them, so these writes also work on
      // a bare entry. The price is repeated in the store offer below and the two should be kept
      // equal.
      good["propertySet"]["Data"]["costQuantity"] = 4.99;
      good["propertySet"]["Data"]["currencyCostType"] = 5;
    }
  options.backend.catalog = std::move(*catalog);
  // The store is shared by the whole process and may hold the offer already, so it is added only
  // if absent.
  bool offered = false;
  for (const auto& offer : platform::Store::Get().Offers()) offered = offered || offer.id == RealMoneyProduct();
  if (!offered) platform::Store::Get().AddOffer({RealMoneyProduct(), "Shelter dog", 4.99, "USD", ""});
}

// Has to run after StartServices: it needs the services' root object, and it copies the store's
// offers as they are now, so one added later would not be among the products. Each product is
// registered as a consumable, the dog included.
void StartPurchases(HomeDemo::Run& run) {
  std::vector<Zelvo::Purchase::CatalogProduct> products;
  for (const auto& offer : platform::Store::Get().Offers())
    products.emplace_back(offer.id, platform::ProductType::Consumable, static_cast<float>(offer.price));
  auto* purchases = run.services->Root()->AddComponent<Zelvo::Purchase::PurchaseManager2>();
  purchases->Initialize({products, true});
  run.services->Fields().Set(Comp::MainGame::purchaseManager, purchases);
}

// Marks the player as a test account, asks for the grants, waits for the answers, then takes the
// mark away again, whether they were accepted or not. True means that each grant asked for was
// accepted. With 2400 and 0 only the bones are asked for, so one acceptance is enough.
bool Grant(HomeDemo::Run& run, int bones, int coins) {
  Net::GameSparksManager& online = run.services->Manager();
  server::BackendService& backend = run.services->Backend()->Service();
  if (!backend.SetTestAccount(online.PlayerID(), true)) return false;
  int granted = 0, answers = 0;
  auto count = Zelvo::Callback<bool>([&](bool ok) {
    ++answers;
    granted += ok ? 1 : 0;
  });
  // The number of requests is counted as they are made, because an amount of zero or less sends
  // none and would otherwise be waited for.
  int asked = 0;
  if (bones > 0) ++asked, online.Grant_SoftCoins(bones, count);
  if (coins > 0) ++asked, online.Grant_HardCoins(coins, count);
  run.Until([&] { return answers == asked; });
  backend.SetTestAccount(online.PlayerID(), false);
  // The grant changed the balances on the backend; this brings them into the local record before
  // the caller reads it.
  online.RefreshPlayerData({});
  Settle(run);
  return granted == asked;
}

// Prepares the process for one demonstration and starts the services. On false the data path,
// clock and log sink stay changed, so Close() must be called after a failure too. The folder is
// emptied first, so a given parent and folder name must not point at anything worth keeping.
bool Stage::Open(HomeDemo::Run& run, std::ostream& out, Setup setup) {
  previousData_ = engine::Application::DataPath();
  // With no parent the process id is added, for example "glorp-shelter-demo-4242", so that runs at
  // the same time do not share a folder.
  folder_ = setup.parent.empty() ? std::filesystem::temp_directory_path() / (setup.folder + "-" + std::to_string(::getpid()))
                                 : setup.parent / setup.folder;
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  std::filesystem::create_directories(folder_, ec);
  engine::Application::SetDataPath(folder_);
  Zelvo::PlayerPrefs::DeleteAll();
  platform::Store::Get().Restart();  // its ledger now lives in the demonstration's folder
  // A fixed seed makes the engine's random choices repeat from run to run.
  engine::Random::InitState(7);
  run.out = &out;
  run.clock = std::make_shared<engine::ManualClock>(setup.startMs, setup.offsetMinutes);
  engine::Time::SetClock(run.clock);
  // The sink keeps this and the output stream, so both must outlive it, until Close() takes it
  // out. Warnings and errors are counted and printed among the steps; info lines go only to the
  // previous sink, which receives the others as well.
  previousSink_ = engine::Log::SetSink([this, &out](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Warning) ++warnings;
    if (level == engine::LogLevel::Error) ++errors;
    if (level != engine::LogLevel::Info) out << "  log: " << line << "\n";
    if (previousSink_) previousSink_(level, line);
  });
  sinkSet_ = true;
  // The values are copied into the function because setup is gone once Open returns. The backend
  // gets a clock of its own with the same start time as the game's, and the caller's configure
  // runs last, so it can override what is set here.
  run.configure = [configure = setup.configure, startMs = setup.startMs](Net::GameServices::Options& options) {
    options.backend.clock = std::make_shared<server::ManualClock>(startMs);
    if (configure) configure(options);
  };
  if (!HomeDemo::StartServices(run)) return false;
  // Wraps the backend's own transport, which exists only once the services have started. Requests
  // made during the start therefore do not pass through it.
  transport = std::make_shared<CareDemo::TracedTransport>(
      run.services->Backend()->Transport(), [&out](const std::string& line) { out << "  " << line << "\n"; },
      setup.describe);
  transport->traced = true;
  platform::BackendClient::Instance().SetTransport(transport);
  StartPurchases(run);
  return true;
}

// Puts back the log sink and data path that Open() replaced and deletes the demonstration's
// folder.
void Stage::Close() {
  engine::Time::SetClock(nullptr);
  // sinkSet_ is needed because an empty previousSink_ can also mean that there was no sink before;
  // it also keeps a second call from setting the sink again.
  if (sinkSet_) engine::Log::SetSink(previousSink_);
  sinkSet_ = false;
  platform::Store::Get().Restart();
  engine::Application::SetDataPath(previousData_);
  std::error_code ec;
  // The error code form is used so that a folder that cannot be deleted does not throw during
  // clean-up.
  std::filesystem::remove_all(folder_, ec);
}

// Waits until the effects of an action are visible. The first 3 frames let it send its requests,
// or the wait would find none outstanding and end at once; the last 15 let the screen react to the
// answers. A request sent in those 15 frames is not waited for, which is why longer chains call
// this twice.
void Settle(HomeDemo::Run& run) {
  run.Frames(3);
  run.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });
  run.Frames(15);
}

// The world is made current before Demo is built and outlives it: the temporary Demo is destroyed
// at the end of the return expression, before current and world.
int RunShelterDemo(std::ostream& out) {
  engine::World world;
  auto current = world.MakeCurrent();
  return Demo(out).Run();
}

}  // namespace ShelterDemo
