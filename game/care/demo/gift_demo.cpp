/*
 * Earns a gift by winning matches, opens it, breaks the opening off, resumes it and then has two
 * further gifts refused. The steps run in a fixed order, and each needs what the one before left
 * behind: the matches fill the backend's folder, the victories make the gift due, and the drawn
 * box is reused for the forged one. The backend lives in backend_ and the client in services_,
 * joined by a traced transport, so the client alone can be thrown away to act out a restart.
 * Summary and Stop run whatever the outcome.
 */
#include "game/care/demo/gift_demo.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/gift_activity.h"
#include "game/care/home_yard.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/fixed_backend_clock.h"
#include "game/online/game_services.h"
#include "game/match/match_runner.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"

namespace CareDemo {

namespace {

constexpr float kFrame = 1.0f / 30;
// 2026-02-10 15:00:00 UTC: the backend's clock, fixed.
constexpr std::int64_t kServerMs = 1770735600000;
// 86,400,000 ms, added to the fixed clock to move the backend on to the next day.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// The seeds of three matches this account plays one after the other and
// wins (its rating and recent places change its rivals, so the order counts).
constexpr std::uint32_t kWinningSeeds[] = {1, 2, 5};

// Hears a match's result: the relay's shares, and which team is this client's.
class WinWatch : public MatchRunner::Mode {
 public:
  WinWatch() {
    // Peers count from 1 and the shares from 0, so peer 3 is team 2. Without this event the team
    // stays -1 and Place gives 0.
    on_.On<int, std::vector<int>>(UsedEvents::OnNetGameSessionReady,
                                  [this](const int& peer, const std::vector<int>&) { team_ = peer - 1; });
    // A team without a share in the message counts as 0. The flag tells such zeros from the ones
    // the array starts with.
    on_.On<int, Net::GlorpMapData>(UsedEvents::OnNetGlobalResults, [this](const int&, const Net::GlorpMapData& r) {
      shares_ = {r.team1.value_or(0), r.team2.value_or(0), r.team3.value_or(0), r.team4.value_or(0)};
      results = true;
    });
  }
  bool SceneBuilt(MatchScene::Scene& scene) override {
    scene_ = &scene;
    return true;
  }
  // Nothing is counted until the results are in; then the 31st frame returns true, which leaves
  // the match about a second to run on.
  bool AfterFrame(int) override { return results && ++after_ > 30; }
  // The next match has a world of its own objects only.
  void Finished() override {
    // There is no scene to destroy if the match never got as far as building one. The step of zero
    // length runs a pass of the world without moving time on.
    if (!scene_) return;
    MatchScene::Destroy(*scene_);
    engine::World::Get().Step(0);
  }
  // 1 to 4: the teams with a larger share, plus one.
  int Place() const {
    if (team_ < 0 || team_ > 3) return 0;
    int place = 1;
    for (int t = 0; t < 4; ++t) place += shares_[static_cast<std::size_t>(t)] > shares_[static_cast<std::size_t>(team_)];
    return place;
  }
  bool results = false;

 private:
  Zelvo::Subscriptions on_;
  MatchScene::Scene* scene_ = nullptr;
  int team_ = -1, after_ = 0;
  std::array<int, 4> shares_{};
};

class GiftDemo {
 public:
  explicit GiftDemo(std::ostream& out) : out_(out) {}

  // The chain stops at the first part that returns false. CountWarnings must come first, because
  // Stop hands back the sink stored there, and Summary must come before Stop, which drops the
  // services.
  int Run() {
    CountWarnings();
    const bool ok = Matches() && Start() && Victories() && OpenTheGift() && Restart() && Refusals();
    Summary(ok);
    Stop();
    return ok ? 0 : 1;
  }

 private:
  void Line(const std::string& text) { out_ << "  " << text << "\n"; }
  // Prints a numbered heading only; time moves in Frame.
  void Step(const std::string& title) { out_ << "\n== " << ++step_ << ". " << title << " ==\n"; }
  bool Fail(const std::string& why) {
    out_ << "FAILED: " << why << "\n";
    return false;
  }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(kFrame);
  }
  // Five frames at the least, so a request just made has a chance to go out, and 100 at most.
  // Running out of frames is not reported here; the callers look at the record or the answer
  // instead.
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      Frame();
      if (platform::BackendClient::Instance().Outstanding() == 0 && i > 3) break;
    }
  }
  // Valid only while services_ is set. Ask again after a restart and keep no reference across it,
  // because the record belongs to the services that are replaced.
  Data::GameData& Record() { return services_->Record().GameData(); }

  void CountWarnings() {
    // The new sink has to call the old one, which is known only when SetSink returns. Both
    // therefore share a holder that the assignment fills in afterwards; until then it is empty,
    // hence the test before the call.
    previousSink_ = std::make_shared<engine::Log::Sink>();
    *previousSink_ = engine::Log::SetSink([this, previous = previousSink_](engine::LogLevel level, std::string_view text) {
      warnings_ += level == engine::LogLevel::Warning;
      errors_ += level == engine::LogLevel::Error;
      if (*previous) (*previous)(level, text);
    });
  }

  // The client: its record read from the store, signed in by device.
  bool Client() {
    Net::GameServices::Options client;
    client.embedded = false;
    client.transport = transport_;
    client.backendClock = true;
    client.root = "GiftDemo";
    services_ = Net::GameServices::Start(std::move(client));
    if (!services_) return Fail("the game's services could not start");
    if (!services_->Record().dogList) services_->Record().dogList = DogList::Load("Dogs/DogList");
    if (!services_->Record().dogList) return Fail("the dog catalogue cannot be read");
    // The record has to be matched to the dog catalogue before dogs are looked up in it.
    Record().RefreshDogIndexing(*services_->Record().dogList);
    manager_ = &services_->Manager();
    manager_->DeviceLoginPlayer({});
    Settle();
    if (!manager_->IsPlayerAuthenticated()) return Fail("the sign-in by device was refused");
    manager_->Get_ServerTime();
    Settle();
    return true;
  }

  // Three matches on the relay in this process, each won: the relay
  // reports the first place and the backend records a victory due.
  bool Matches() {
    out_ << "glorp: the dog's gift, headless, on a backend of its own in this process (its clock fixed at "
            "2026-02-10 15:00 UTC for the gift)\n";
    previousData_ = engine::Application::DataPath();
    folder_ = std::filesystem::temp_directory_path() / ("glorp-gift-demo-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::create_directories(folder_, ec);
    // The matches play under this folder, and Start opens the backend on the same one. That is how
    // the victories get from the one to the other, so the path must be set before the first match.
    engine::Application::SetDataPath(folder_);
    Step("Three matches won on the relay in this process");
    for (const std::uint32_t seed : kWinningSeeds) {
      // A new watch for each match, so that neither the results flag nor the frame count carries
      // over.
      WinWatch watch;
      MatchRunner::Options run;
      run.relay = MatchRunner::Relay::Embedded;
      run.seed = seed;
      run.localDog = MatchRunner::LocalDog::Computer;
      run.scene.arena = "Backyard";
      run.scene.settings = MatchScene::LoadSettings();
      MatchRunner::Play(run, watch);
      // Must come before the place is read: with no results the shares are all 0, and a known team
      // would come out as first.
      if (!watch.results) return Fail("the match of seed " + std::to_string(seed) + " gave no results");
      Line("match of seed " + std::to_string(seed) + ": place " + std::to_string(watch.Place()) + " of 4");
      if (watch.Place() != 1) return Fail("the match of seed " + std::to_string(seed) + " is no longer won");
    }
    Line("the relay reported three first places; the backend holds a victory due for each");
    return true;
  }

  bool Start() {
    // Both random sources are seeded after the matches, so the gift's draw does not depend on how
    // many numbers the matches used.
    engine::Random::InitState(7);
    Zelvo::RandomHelper::Seed(7);
    Zelvo::Demo::EnsureRoot();
    // The texts in English, as a device set to it shows them.
    i18n_ = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>({std::string("Localization"), std::string()});
    i18n_->LoadLanguage(std::string("English"));
    // The manager found here is remembered, and Stop puts it back.
    i18nBefore_ = std::exchange(Comp::MainGame::i18nManager, i18n_);

    clock_ = std::make_shared<Net::FixedBackendClock>(kServerMs);
    Net::GameServices::Options backend;
    backend.folder = folder_;
    // This half is the backend alone, without a record or a manager; Client builds the half that
    // has them.
    backend.record = backend.manager = Net::GameServices::Make::No;
    backend.backend.clock = clock_;
    backend.root = "GiftDemoBackend";
    backend_ = Net::GameServices::Start(std::move(backend));
    if (!backend_) return Fail("the backend could not start under " + folder_.string());
    // Wraps the backend's own transport, so the backend must be running first. The wrapper
    // outlives a restart, and its counts go on across it.
    transport_ = std::make_shared<TracedTransport>(backend_->Backend()->Transport(), [this](const std::string& s) {
      Line(s);
    });
    if (!Client()) return false;
    // A new player: a fresh record, whatever the store held.
    Record() = Data::GameData();
    Record().RefreshDogIndexing(*services_->Record().dogList);
    manager_->UnlockDog(0, "Rex", EnumKorvane::DogSex::BOY, "Tutorial", {});
    Settle();
    if (!Record().DogsData.at(0).adopted) return Fail("the first dog could not be adopted");
    Record().SelectedDog = 0;
    out_ << "Signed in by device as a new player; adopted the Labrador \"Rex\" (level 1); bones "
         << Record().SoftCurrency << ", coins " << Record().HardCurrency << "\n";

    yard_ = BuildHomeYard(nullptr);
    dog_ = DogModel::Create("Dogs/Models/Labrador_MainMenu", yard_.dogSpot);
    if (!dog_) return Fail("the home dog's model cannot be built");
    SetUpHomeDog(dog_, "Labrador", yard_.settings);
    animator_ = dog_->GetComponent<DogAnimator>();
    // Stands in for the home screen, which would end the activity on this event. The pointer is
    // tested because between the two activities of the restart there is none.
    keep_.push_back(Zelvo::Notifications<bool>::Connect(UsedEvents::ActivityFinished, Zelvo::Callback<bool>([this](bool gift) {
      Line(std::string("bus      \"ActivityFinished\" ") + (gift ? "true" : "false") + "; the home screen ends the activity");
      ++finished_;
      if (gift_) gift_->EndActivity();
    })));
    MakeActivity();
    Frame(2);
    // Tracing starts here, so the sign-in and the adoption stay out of the printout.
    transport_->traced = true;
    return true;
  }

  // The hooks print a line where the game would play a sound. They belong to one activity, so the
  // one built after the restart needs them set anew.
  void MakeActivity() {
    gift_ = GiftActivity::Build(nullptr);
    gift_->hooks.playGiftOpening = [this](bool) { Line("sound    gift opening (music lowered)"); };
    gift_->hooks.playGiftAppears = [this] { Line("sound    gift appears"); };
    gift_->hooks.playOpenGift = [this] { Line("sound    gift opens, confetti"); };
  }

  bool Victories() {
    Step("The three victories, drawn for Rex");
    for (int i = 1; i <= 3; ++i) {
      manager_->AddVictory(0, {});
      // Each victory is answered before the next is asked for, and exactly three must have been
      // recorded at the end.
      Settle();
    }
    Line("Rex's victories since the last gift: " + std::to_string(Record().DogsData.at(0).victories) + " (3 open a gift)");
    return Record().DogsData.at(0).victories == 3 || Fail("the victories were not recorded");
  }

  // A path that is not there reads as an empty text, so a card without that part still prints.
  std::string Text(std::string_view path) const {
    const engine::Text* t = engine::tree::Find<engine::Text>(gift_->gameObject(), path);
    return t ? t->text : "";
  }
  // Asks whether the object and all its parents are active, so a part under a hidden panel counts
  // as not shown. Needs a living activity, like Text.
  bool Shown(std::string_view path) const {
    const engine::GameObject* go = engine::tree::Find(gift_->gameObject(), path);
    return go && go->activeInHierarchy();
  }
  void UntilItemShown() {
    // Waits until there is an item and its animation has come to rest, for 150 frames or 5 s at
    // most, so that the card is not read halfway through.
    for (int i = 0; i < 30 * 5 && (gift_->ShownKind().empty() || gift_->ContentAnimationActive()); ++i) Frame();
  }
  // What the card shows now.
  void PrintCard() {
    const auto* icon = engine::tree::Find<engine::Image>(gift_->gameObject(), "GiftContent/Icon");
    std::string line = "card     " + gift_->ShownKind() + ": \"" + Text("GiftContent/Name") + "\" " +
                       Text("GiftContent/Quantity") + ", icon " + (icon ? icon->sprite.id() : std::string("-"));
    if (Shown("GiftContent/Kind")) line += ", kind \"" + Text("GiftContent/Kind") + "\"";
    if (Shown("GiftContent/Fillbar")) {
      const auto* fill = engine::tree::Find<engine::Image>(gift_->gameObject(), "GiftContent/Fillbar/Fill");
      char bar[96];
      // The strings made here live until the call is over, so their characters can be passed
      // straight on. A longer text is cut to the buffer's 95 characters. A fill of 0.25 prints as
      // 25%.
      std::snprintf(bar, sizeof bar, "; level %s, cards %s / %s, bar %.0f%% (%s)", Text("GiftContent/Fillbar/Level").c_str(),
                    Text("GiftContent/Fillbar/Available").c_str(), Text("GiftContent/Fillbar/Requirement").c_str(),
                    fill ? fill->fillAmount() * 100 : 0.0f, fill ? fill->sprite.id().c_str() : "-");
      line += bar;
      line += Shown("GiftContent/UpgradeAvailable") ? ", badge \"upgrade available\"" : ", no badge";
    }
    Line(line);
  }
  // Every item left, one per touch.
  void TapThrough() {
    // The content disappears after the last item, which ends the loop; the limit of 20 is there in
    // case it never does. Each card is printed before the touch, because the touch replaces it.
    for (int i = 0; i < 20 && Shown("GiftContent"); ++i) {
      UntilItemShown();
      PrintCard();
      Line("touch");
      gift_->NextScreen();
      Frame();
      ++touches_;
    }
  }
  bool UntilOpened() {
    for (int i = 0; i < 30 * 5 && !Shown("GiftContent"); ++i) Frame();
    return Shown("GiftContent") || Fail("the gift never opened");
  }

  bool OpenTheGift() {
    Step("The gift button: the draw and the grant");
    // Read before the gift is opened, as the mood at the draw is what matters for the amounts.
    const bool happy = Record().DogsData.at(0).feelingsState.GetCurrentFeeling() == DogFeelings::FeelingStates::HAPPY;
    Line(std::string("Rex is ") + (happy ? "happy (every amount doubled)" : "not happy") +
         "; the first gift (Tutorial_Gift " + (manager_->Tutorial_Gift() ? "true" : "false") + ")");
    // Empty means no answer yet, which a plain bool could not tell from a refusal. Frames run
    // until it is set, 100 at most.
    std::optional<bool> answer;
    gift_->OpenFor(animator_, 1, 1, 0, [&answer](bool granted) { answer = granted; });
    for (int i = 0; i < 100 && !answer; ++i) Frame();
    if (!answer || !*answer) return Fail("the backend did not grant the gift");
    // A copy, because the forged box and the summary need the contents long after this activity is
    // gone.
    box_ = *gift_->CurrentLootbox();
    Line("drawn    " + gift_->SentText());
    Line("stored   localLootbox " + std::string(Record().localLootbox ? "kept until the last item is shown" : "MISSING"));
    Line(std::string("dog      digging: \"Gift\" ") +
         (dog_->GetComponent<engine::Animator>()->GetBool("Gift") ? "on" : "off") + "; the gift model appears");
    Line(std::string("Tutorial_Gift now ") + (manager_->Tutorial_Gift() ? "true" : "false"));

    Step("The opening, one item per touch");
    if (!UntilOpened()) return false;
    // Lets the account's new figures arrive before they are printed.
    Settle();
    Line("account read again: bones " + std::to_string(Record().SoftCurrency) + ", coins " +
         std::to_string(Record().HardCurrency) + "; Rex's victories " + std::to_string(Record().DogsData.at(0).victories));
    // The first item is shown but not touched, so the opening is still unfinished when the restart
    // begins.
    UntilItemShown();
    PrintCard();
    return true;
  }

  bool Restart() {
    Step("The app stops after the first item; the next start shows the stored box again");
    Line("localLootbox " + std::string(Record().localLootbox ? "stored" : "MISSING") + "; the app stops");
    // The activity goes while its services are still there, and the client's services follow after
    // a frame. The backend and its clock stay, as a server would when only the app stops.
    engine::World::Get().Destroy(gift_->gameObject());
    gift_ = nullptr;
    Frame();
    platform::BackendClient::Instance().Reset();
    services_.reset();
    if (!Client()) return false;
    MakeActivity();
    // Counted after the new sign-in, so the difference further down shows what the stored gift
    // itself sent.
    const int before = transport_->Count("GRANT_LOOTBOX");
    Line("home scene: the record holds a stored gift; it opens again from its first item");
    if (!gift_->OpenStored(animator_)) return Fail("the stored gift was not opened");
    if (!UntilOpened()) return false;
    TapThrough();
    Line("GRANT_LOOTBOX sent since the restart: " + std::to_string(transport_->Count("GRANT_LOOTBOX") - before));
    Line(std::string("localLootbox ") + (Record().localLootbox ? "still stored" : "cleared"));
    // The first opening was broken off, so a single finish in the whole run is the right number.
    // The stored box must be gone as well, or the next start would show it again.
    return (!Record().localLootbox && finished_ == 1) || Fail("the opening did not finish");
  }

  bool Refusals() {
    Step("A second gift on the same server day");
    const std::string user = manager_->PlayerID();
    for (int i = 4; i <= 6; ++i) {
      // Three more wins are booked directly with the backend, so enough victories are there again.
      // What stands in the way of the second gift is then the day, which has not changed on the
      // fixed clock.
      backend_->Backend()->Service().BookMatchResult("gift-demo-win-" + std::to_string(i), user, 1, 0);
      manager_->AddVictory(0, {});
      Settle();
    }
    std::optional<bool> answer;
    gift_->OpenFor(animator_, 1, 1, 0, [&answer](bool granted) { answer = granted; });
    for (int i = 0; i < 100 && !answer; ++i) Frame();
    Line(std::string("the gift button's answer: ") + (answer && *answer ? "granted" : "refused") +
         " (the home screen shows the refusal); nothing stored, nothing opens");
    if (answer && *answer) return Fail("a second gift on one server day was granted");
    secondRefused_ = true;

    Step("A day on, a box out of the tables");
    clock_->AdvanceMs(kDayMs);
    // The client reads the time again after the jump, so both sides agree that a new day has
    // begun. Otherwise the day could be the reason for the refusal, and not the contents.
    manager_->Get_ServerTime();
    Settle();
    // The box granted earlier with only the bones altered, sent through the manager without the
    // activity, so the backend has to judge the contents by itself.
    Lootbox forged = box_;
    forged.earnedSoftcoins = 100;
    std::optional<bool> granted;
    manager_->GrantLootbox(LootboxToJSON(forged, 0, 1), Zelvo::Callback<bool>([&granted](bool g) { granted = g; }));
    Settle();
    Line(std::string("a forged box of 100 bones: ") + (granted && *granted ? "granted" : "refused"));
    if (granted && *granted) return Fail("a box out of the tables was granted");
    forgedRefused_ = true;
    return true;
  }

  void Summary(bool ok) {
    out_ << "\nSummary: gift of " << box_.earnedSoftcoins << " bones, " << box_.earnedHardcoins << " coin(s), "
         << box_.earnedDogCards.size() << " dog card code(s), " << box_.earnedCards.size() << " skill card code(s); "
         << touches_ << " touches; " << (transport_ ? transport_->sent : 0) << " backend events; second gift "
         << (secondRefused_ ? "refused" : "not refused") << ", forged box " << (forgedRefused_ ? "refused" : "not refused")
         << "; " << warnings_ << " warnings, " << errors_ << " errors" << (ok ? "" : "; the demonstration FAILED") << "\n";
  }

  // Also runs after a failed part, so what may not exist yet is tested first. Listeners go before
  // the objects, the client before the backend, and the folder last, when the services that used
  // it are closed.
  void Stop() {
    keep_.clear();
    if (gift_) engine::World::Get().Destroy(gift_->gameObject());
    if (yard_.root) engine::World::Get().Destroy(yard_.root);
    engine::World::Get().Step(kFrame);
    platform::BackendClient::Instance().Reset();
    services_.reset();
    backend_.reset();
    if (i18n_) {
      // The shared pointer is put back before the manager it named is removed, so it never points
      // at one that is gone.
      Comp::MainGame::i18nManager = i18nBefore_;
      Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
    }
    engine::Log::SetSink(*previousSink_);
    engine::Application::SetDataPath(previousData_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::ostream& out_;
  int step_ = 0;
  std::filesystem::path previousData_, folder_;
  std::shared_ptr<Net::FixedBackendClock> clock_;
  std::optional<Net::GameServices> backend_, services_;
  std::shared_ptr<TracedTransport> transport_;
  Net::GameSparksManager* manager_ = nullptr;
  HomeYard yard_;
  engine::GameObject* dog_ = nullptr;
  DogAnimator* animator_ = nullptr;
  GiftActivity* gift_ = nullptr;
  Lootbox box_;
  // Connections to the game's events; they last as long as they are held here.
  std::vector<engine::Connection> keep_;
  std::shared_ptr<engine::Log::Sink> previousSink_;
  Zelvo::I18n::LocalizationManager* i18n_ = nullptr;
  Zelvo::I18n::LocalizationManager* i18nBefore_ = nullptr;
  int warnings_ = 0, errors_ = 0, finished_ = 0, touches_ = 0;
  bool secondRefused_ = false, forgedRefused_ = false;
};

}  // namespace

// The object lives for this one call, and Run does its own clearing up before it returns.
int RunGiftDemo(std::ostream& out) { return GiftDemo(out).Run(); }

}  // namespace CareDemo
