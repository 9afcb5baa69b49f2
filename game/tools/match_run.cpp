/*
 * Plays one whole match through the match runner, reports it as text and turns its outcome into an
 * exit code. Run fills the runner's options and passes it a MainJob, which prints each step from
 * the runner's callbacks and the game's events and looks at the results screen after each frame.
 * When that screen is ready, Close reports it and closes the pop-up; a later frame's PrintBooking
 * confirms the booking, and only a booked match gets the closing summary. The rest looks after the
 * data folder: a lock held as long as its object lives, a folder emptied for the match, and a log
 * sink that writes to a file and counts warnings and errors.
 */
#include "game/tools/match_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/ui/graphic.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/used_events.h"
#include "game/match/level_match.h"
#include "game/match/match_picture.h"
#include "game/match/match_runner.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/match/skills/skill_use_tally.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/network_backend.h"
#include "game/online/online_events.h"
#include "game/screens/hud_game_over_panel.h"

namespace MatchRun {

namespace {

// A panel that shows and hides at once.
class PlainPanel : public PanelFade {
 public:
  // The callback runs before Enable returns, so whatever waits for the panel to be shown goes on
  // in the same frame instead of after a fade.
  void Enable(Zelvo::Callback<> callback) override {
    shown_ = true;
    gameObject()->SetActive(true);
    if (callback) callback();
  }
  void Disable() override { shown_ = false; }
  bool PanelEnabled() const override { return shown_; }

 private:
  bool shown_ = false;
};

std::string Shares(const std::array<float, 4>& t) {
  std::string s;
  for (std::size_t i = 0; i < 4; ++i) s += (i ? " " : "") + HUD_GameOverPanel::ShareText(t[i]);
  return s;
}

// One team's line of the closing ranking.
struct Standing {
  int team = 0;  // the player number
  std::string name, breed;
  int level = 0;
  float share = 0;
  std::string who;  // "computer", "you", "you, autoplayed", "another player"
  std::string skills;  // the skills its dog used: "3 (TURBO_CHARGE 2, WHISTLE 1)"
};

struct Summary {
  std::vector<Standing> ranking;  // first place first
  std::string rewards;
  std::optional<std::filesystem::path> picture;
};

// Goes from peer to dog id, and from dog id to a place in the breed list. The map is filled when
// the roster event arrives; an unknown peer, a missing list or an id outside the list gives an
// empty name, so a report can still be printed without it.
std::string Breed(const MatchScene::Scene& scene, const std::map<int, int>& dogOfPeer, int peer) {
  const auto it = dogOfPeer.find(peer);
  if (it == dogOfPeer.end() || !scene.breeds || it->second < 0 ||
      static_cast<std::size_t>(it->second) >= scene.breeds->list.size())
    return {};
  return scene.breeds->list[static_cast<std::size_t>(it->second)].developmentName;
}

// A rival as every client of the match sees it: its profile, drawn from the
// relay's seeds, the level its driver drew and sent, and who drives it.
std::string RivalText(const NetPlayerController& rival, const std::string& breed, int driver, int myPeer) {
  std::string recent;
  for (int place : rival.RecentPositions()) recent += " " + std::to_string(place);
  // Peers count from 1 and player numbers from 0, so player number 2 is printed as peer 3.
  return "peer " + std::to_string(rival.PlayerNumber() + 1) + " \"" + rival.gameObject()->Name() + "\" " +
         rival.CountryCode() + ", rating " + std::to_string(rival.ELO()) + ", recent places" + recent + ", " + breed +
         " level " + std::to_string(rival.PlayerLevel()) + ", driven by peer " + std::to_string(driver) +
         (driver == myPeer ? " (this client)" : "");
}

Summary Summarise(const MatchScene::Scene& scene, const HUD_GameOverPanel& results, const std::map<int, int>& dogOfPeer,
                  const SkillUseTally& skillUses, bool autoplay) {
  // The controllers are indexed by team first, because the rows below follow the order of the
  // results screen and not that of the roster. A ranked team with no controller in the roster
  // keeps its share, breed and skills, but has an empty name, level 0 and no driver text.
  std::map<int, const NetPlayerController*> byTeam;
  if (scene.roster)
    for (const auto& p : scene.roster->Players())
      if (const NetPlayerController* net = p.Get()) byTeam[net->PlayerNumber()] = net;
  Summary summary;
  for (const int team : results.PlayersPositions()) {
    Standing s;
    s.team = team;
    s.skills = SkillUseTally::Text(skillUses.Of(team));
    if (team >= 0 && team < 4) s.share = results.TeamsResult()[static_cast<std::size_t>(team)];
    s.breed = Breed(scene, dogOfPeer, team + 1);
    if (auto it = byTeam.find(team); it != byTeam.end()) {
      const NetPlayerController* net = it->second;
      s.name = net->gameObject()->Name();
      s.level = net->PlayerLevel();
      // The order of the tests matters: a computer is named first, then anybody who is not this
      // client's player, so autoplay changes the wording of this client's own row alone.
      // PrintSummary finds that row by its opening "you", so both wordings must keep it.
      s.who = net->IsAI() ? "computer" : !net->IsPlayer() ? "another player" : autoplay ? "you, autoplayed" : "you";
    }
    summary.ranking.push_back(std::move(s));
  }
  return summary;
}

// The picture's key: a line a team, in ranking order, with its place, share, name (the
// human's account has none) and driver.
std::vector<MatchPicture::KeyLine> Key(const Summary& summary) {
  std::vector<MatchPicture::KeyLine> key;
  int place = 0;
  for (const Standing& s : summary.ranking)
    key.push_back({s.team, std::to_string(++place) + ". " + HUD_GameOverPanel::ShareText(s.share) + " team " +
                               std::to_string(s.team) + " " + (s.name.empty() ? "" : s.name + " ") + s.who});
  return key;
}

void PrintSummary(const Summary& summary, const std::filesystem::path& folder, const Options& options,
                  std::ostream& out) {
  out << "\nRanking (each team's share of the painted floor):" << std::endl;
  char line[256];
  int place = 0;
  for (const Standing& s : summary.ranking) {
    // The widths pad short texts but do not cut long ones: a name of 20 characters pushes the
    // later columns 4 to the right. A row longer than the buffer is cut at 255 characters.
    std::snprintf(line, sizeof line, "%d. team %d  %-16s %-11s level %2d  %6s  %s", ++place, s.team,
                  s.name.empty() ? "(no name)" : s.name.c_str(), s.breed.c_str(), s.level,
                  HUD_GameOverPanel::ShareText(s.share).c_str(), s.who.c_str());
    out << line << std::endl;
  }
  for (std::size_t i = 0; i < summary.ranking.size(); ++i)
    if (summary.ranking[i].who.starts_with("you"))
      out << "You placed " << i + 1 << " of " << summary.ranking.size() << " with "
          << HUD_GameOverPanel::ShareText(summary.ranking[i].share) << " of the floor." << std::endl;
  out << "Skills used (uses per dog):" << std::endl;
  for (const Standing& s : summary.ranking)
    out << "   team " << s.team << "  " << s.skills << std::endl;
  out << "Rewards: " << summary.rewards << std::endl;
  if (summary.picture) out << "picture: " << summary.picture->string() << std::endl;
  out << "record:  " << (folder / "preferences.json").string() << " (glorp --record --data-dir "
      << folder.string() << " prints it)" << std::endl;
  if (!options.server) out << "backend: " << (folder / "backend.sqlite").string() << std::endl;
  if (options.log)
    out << "log:     " << options.log->Path().string() << " (warnings: " << options.log->Warnings() << ", errors: "
        << options.log->Errors() << ")" << std::endl;
  else
    out << "log:     standard error" << std::endl;
  if (options.seed) out << "seed:    " << *options.seed << std::endl;
}

// The main job as a mode of the match runner: every step printed as it
// happens, the results screen read once its pop-up has counted up, the
// picture written, the results booked, and the closing summary.
class MainJob final : public MatchRunner::Mode {
 public:
  MainJob(const Options& options, std::ostream& out) : options_(options), out_(out) {}

  // The results screen, as the game builds it, with a pop-up that shows at once.
  engine::Component* Results(const MatchScene::Scene& scene) {
    // Run gives this method to the runner as the builder of the results screen. The pointer kept
    // here is the one AfterFrame watches, so a screen built any other way would never be noticed
    // and the match never booked.
    results_ = ResultsScreen::Build({scene.colours, scene.breeds, scene.match, PanelOf<PlainPanel>()});
    return results_;
  }

  void BackendFailed(const std::filesystem::path& folder) override {
    out_ << "The backend could not start under " << folder.string() << std::endl;
  }

  void Prepared(Data::DataManager* data, Net::GameSparksManager* manager) override {
    data_ = data;
    manager_ = manager;
    // Close dereferences the tally without a test, so it has to exist before a match can reach its
    // results.
    skillUses_.emplace();
    Listen();
  }

  void SignedIn(const platform::AuthenticationResponse& r) override {
    // There are three outcomes: signed in, failed for a reason that has a readable text, and
    // refused with none. In the last case the raw errors are printed, so the reason still reaches
    // the printout.
    if (!r.HasErrors())
      out_ << "Signed in as " << platform::SignedInText(r) << std::endl;
    else if (const std::string why = platform::FailureText(r.Errors()); !why.empty())
      out_ << "Sign-in failed: " << why << std::endl;
    else
      out_ << "Sign-in refused: " << r.Errors().dump() << std::endl;
  }

  void MatchFound() override {
    out_ << "Match found: " << manager_->SessionInfo().GetPlayerCount() << " player(s)" << std::endl;
  }

  bool SceneBuilt(MatchScene::Scene& scene) override {
    // Only the address is kept, so the scene has to outlive the frames and events that read it.
    // Until this call scene_ is null; PrintRival tests for that, while AfterFrame and the
    // half-time, rush-time and end-of-match handlers count on a built scene.
    scene_ = &scene;
    out_ << "Scene: arena " << options_.arena << ", " << scene.arena.fountains.size() << " fountains, "
         << scene.arena.bonestickPoints.size() << " bonestick points, glorp texture " << scene.glorpTexture->width()
         << " x " << scene.glorpTexture->height() << ", match " << scene.match->matchLength << " s" << std::endl;
    return true;
  }

  void ReadySent(int dog) override {
    // The day's gains are noted before play so that Close can show the change: 40 here and 65
    // after the pay is printed as "40 -> 65".
    bonesBefore_ = data_->GameData().bonesticksGainsToday;
    out_ << "Ready sent (dog " << dog << ")" << std::endl;
  }

  void TimedOut(double seconds) override {
    out_ << "Timed out after " << seconds << " s of game time" << std::endl;
  }

  // Returns true once nothing is left to wait for, that is when the match was abandoned or the
  // booking was answered, and false on every other frame.
  bool AfterFrame(int) override {
    const MatchHud::Hud& hud = scene_->hud;
    // Zero means that no clock line is due. While the timer is missing or blank the number is
    // kept, so the line comes out on a later frame instead of being lost.
    if (clockToPrint_ && hud.timer && !hud.timer->text.empty()) {
      out_ << "Clock " << clockToPrint_ << ": " << hud.timer->text << std::endl;
      clockToPrint_ = 0;
    }
    // The text is looked at every frame but printed only when it changes. A blank is remembered
    // without being printed, so the same text shown again after a blank counts as new.
    if (hud.countdown && hud.countdown->text != lastCountdown_) {
      lastCountdown_ = hud.countdown->text;
      if (!lastCountdown_.empty()) out_ << "Countdown: " << lastCountdown_ << std::endl;
    }
    if (hud.timeOut && hud.timeOut->text != lastTimeOut_) {
      lastTimeOut_ = hud.timeOut->text;
      if (!lastTimeOut_.empty()) out_ << "Last seconds: " << lastTimeOut_ << std::endl;
    }
    // The watchdog left the match: no results came, so none are shown or booked.
    if (scene_->match && scene_->match->Abandoned()) {
      out_ << "Results not received, nothing booked" << std::endl;
      abandoned_ = true;
      return true;
    }
    // The buttons becoming active is the sign that the pop-up has finished counting; before that,
    // the texts Close reads may still be changing.
    if (!results_ || !results_->popupButtons || !results_->popupButtons->activeSelf()) return false;
    // Only what the backend answered is printed: the run waits for its answers.
    if (results_->ClaimsUnanswered() > 0) return false;
    // The closing takes two passes. The first runs Close and returns false, so that frames go on
    // and the requests it caused can be answered; a later one, with no claim open, goes on to
    // PrintBooking. Without the flag, Close would run again on each frame and close the pop-up
    // repeatedly.
    if (!closing_) {
      Close();
      return false;
    }
    PrintBooking();
    return true;
  }

  void Finished() override {
    if (booked_) PrintSummary(summary_, engine::Application::DataPath(), options_, out_);
  }

  // 0 when the match reached its results, they were booked and the picture
  // (when one was asked for) was written; 3 when the watchdog left the match
  // (the relay lost, or its clock stopped): no results, nothing booked; 1 otherwise.
  int ExitCode() const {
    if (abandoned_) return kResultsNotReceived;
    return booked_ && (pictureWritten_ || !options_.picture) ? 0 : 1;
  }
  static constexpr int kResultsNotReceived = 3;

 private:
  void Listen() {
    on_.On<int, std::vector<int>, Net::PlayerListInfo>(
        UsedEvents::OnNetStartGame, [this](const int&, const std::vector<int>&, const Net::PlayerListInfo& roster) {
          std::string line;
          for (std::size_t i = 0; i < roster.peerId.size(); ++i) {
            line += (i ? " | " : "") + std::string("peer ") + std::to_string(roster.peerId[i]) + " dog " +
                    std::to_string(roster.dogId[i]);
            if (i < roster.dogId.size()) dogOfPeer_[roster.peerId[i]] = static_cast<int>(roster.dogId[i]);
          }
          out_ << "Roster: " << line << std::endl;
        });
    // One packet in ten is printed: the count is raised before the test, so packets 1, 11, 21 and
    // so on pass. If one is still waiting for the timer when the next falls due, the newer number
    // replaces it.
    on_.On<int, std::int64_t>(UsedEvents::OnNetClockSync, [this](const int&, const std::int64_t&) {
      // The match's clock handles the packet after this: its time is printed
      // after the frame, once the timer shows one.
      if (++clocks_ % 10 == 1) clockToPrint_ = clocks_;
    });
    on_.On<>(UsedEvents::StartLevelCameraIntro, [this] { out_ << "Camera intro" << std::endl; });
    on_.On<>(UsedEvents::OnFinishedLevelCameraIntro, [this] { out_ << "Intro finished" << std::endl; });
    // Who drives each rival, and this client's peer: every client prints the
    // same rivals, whoever drives them.
    on_.On<int, std::vector<int>>(UsedEvents::OnNetGameSessionReady,
                                  [this](const int& peer, const std::vector<int>&) { myPeer_ = peer; });
    on_.On<int, int, int>(UsedEvents::OnNetAIPlayerConnected,
                          [this](const int& rival, const int& driver, const int&) { driverOf_[rival] = driver; });
    on_.On<>(UsedEvents::StartMatch, [this] {
      out_ << "StartMatch" << std::endl;
      // The map is sorted, so rivals are printed by rising peer number whatever order they
      // connected in. PrintRival looks up the same map with [], which adds nothing here because
      // each peer is already a key.
      for (const auto& [peer, driver] : driverOf_) PrintRival(peer, "Rival ");
    });
    on_.On<int, int>(UsedEvents::OnNetAIPlayerOwnership, [this](const int& rival, const int& driver) {
      // The new driver is stored before PrintRival runs, since that reads the driver from this
      // map. The full profile is printed only when this client takes the rival over.
      driverOf_[rival] = driver;
      out_ << "Rival peer " << rival << " now driven by peer " << driver << std::endl;
      if (driver == myPeer_) PrintRival(rival, "Rival taken over: ");
    });
    on_.On<int>(UsedEvents::OnNetPlayerDisconnected,
                [this](const int& peer) { out_ << "Peer " << peer << " left" << std::endl; });
    on_.On<std::string>(UsedEvents::OnNetSessionLost,
                        [this](const std::string& why) { out_ << "Lost the relay: " << why << std::endl; });
    on_.On<>(UsedEvents::HalfTimeMatch, [this] { out_ << "HalfTimeMatch at " << scene_->hud.timer->text << std::endl; });
    on_.On<>(UsedEvents::RushTimeMatch, [this] { out_ << "RushTimeMatch at " << scene_->hud.timer->text << std::endl; });
    on_.On<Net::FontData>(UsedEvents::OnNetRefreshFontState, [this](const Net::FontData& f) {
      out_ << "Fountain " << f.fontId << (f.isOn ? " on" : " off") << std::endl;
    });
    on_.On<int>(UsedEvents::InstantiateBonestick,
                [this](const int& id) { out_ << "Bonestick appears at point " << id << std::endl; });
    on_.On<>(UsedEvents::EndMatch, [this] {
      // These counts come from this client's own grid, while the relay's arrive with the global
      // results event, so the two printed lines can be compared. A team without a count is shown
      // as 0.
      const GlorpCounter::GlorpMapData grid = scene_->arena.grid->GetGlorpMapData();
      out_ << "EndMatch; grid counts " << grid.team1.value_or(0) << " " << grid.team2.value_or(0) << " "
           << grid.team3.value_or(0) << " " << grid.team4.value_or(0) << " of " << grid.total.value_or(0) << std::endl;
    });
    on_.On<int, GlorpCounter::GlorpMapData>(
        UsedEvents::OnNetGlobalResults, [this](const int&, const GlorpCounter::GlorpMapData& r) {
          out_ << "Results from the relay: " << r.team1.value_or(0) << " " << r.team2.value_or(0) << " "
               << r.team3.value_or(0) << " " << r.team4.value_or(0) << " (sum "
               << r.team1.value_or(0) + r.team2.value_or(0) + r.team3.value_or(0) + r.team4.value_or(0) << ")"
               << std::endl;
        });
  }

  void PrintRival(int peer, const char* prefix) {
    // An event may ask for a rival before the scene or its roster exists; then nothing is printed.
    // Otherwise peer 3 is matched with player number 2, and a peer with no controller in the
    // roster gives no line.
    if (!scene_ || !scene_->roster) return;
    for (const auto& p : scene_->roster->Players())
      if (const NetPlayerController* net = p.Get(); net && net->PlayerNumber() == peer - 1)
        out_ << prefix << RivalText(*net, Breed(*scene_, dogOfPeer_, peer), driverOf_[peer], myPeer_) << std::endl;
  }

  // The pop-up has counted up: what it shows, the picture, then closing it books the results.
  void Close() {
    const auto& order = results_->CustomOrder();
    out_ << "Podium shares by team: " << Shares(results_->TeamsResult()) << std::endl;
    std::string ranking;
    for (std::size_t i = 0; i < results_->PlayersPositions().size(); ++i)
      ranking += (i ? ", " : "") + std::to_string(i + 1) + ". team " + std::to_string(results_->PlayersPositions()[i]);
    out_ << "Ranking: " << ranking << std::endl;
    std::string slots;
    for (std::size_t i = 0; i < order.size(); ++i) slots += (i ? " " : "") + std::to_string(order[i]);
    out_ << "Podium slots show teams " << slots << std::endl;
    if (results_->PayAccepted() == false)
      out_ << "Pay refused by the backend: nothing paid; rating " << results_->victoryPointsText->text << ", crowns "
           << results_->crownText->text << "; gains today " << bonesBefore_ << " -> "
           << data_->GameData().bonesticksGainsToday << std::endl;
    else
      out_ << "Paid " << results_->FinalSoftCoins() << " bones (" << results_->softCoinsText->text << "), rating "
           << results_->victoryPointsText->text << ", crowns " << results_->crownText->text << "; gains today "
           << bonesBefore_ << " -> " << data_->GameData().bonesticksGainsToday << std::endl;
    // The summary is made before the picture because the picture's key is written from its
    // ranking. The rewards and the picture's path are added further down, once they are known.
    summary_ = Summarise(*scene_, *results_, dogOfPeer_, *skillUses_, options_.autoplay);
    if (options_.picture) {
      std::string error;
      // A picture that fails does not stop the booking; it only leaves pictureWritten_ false,
      // which ExitCode turns into 1 when a picture was asked for.
      pictureWritten_ =
          MatchRunner::WritePicture(MatchPicture::MainJob(*scene_, Key(summary_)), *options_.picture, error);
      if (pictureWritten_)
        out_ << "Picture: " << options_.picture->string() << std::endl;
      else
        out_ << "Picture not written: " << error << std::endl;
    }
    summary_.rewards = std::to_string(results_->FinalSoftCoins()) + " bones, rating " +
                       results_->victoryPointsText->text + ", crowns " + results_->crownText->text;
    if (pictureWritten_) summary_.picture = *options_.picture;
    // Closing the pop-up sets off the booking, so it comes after everything has been read from the
    // screen. From then on closing_ sends AfterFrame to PrintBooking as soon as the claims are
    // answered.
    results_->OnPopUpClose(false);
    closing_ = true;
  }

  // The bookings' answers are in.
  void PrintBooking() {
    // On a refusal booked_ stays false, so Finished prints no summary and the exit code is 1, even
    // if the picture was written.
    if (results_->PlaceAccepted() == false) {
      out_ << "Place refused by the backend: nothing booked" << std::endl;
      return;
    }
    const auto& places = data_->GameData().LastMatchesPositions;
    out_ << "Booked: place " << (places.empty() ? 0 : places.back()) << ", recent places " << places.size()
         << std::endl;
    // Set before the balances are asked for: a failed read or save of the record is printed, but
    // does not undo the booking or change the exit code.
    booked_ = true;
    // The record keeps what the backend booked: its balances and rating,
    // read back once it has taken the pay.
    std::weak_ptr<int> alive = alive_;
    // The answer can come after this object is gone, as the run may end without waiting for it.
    // The callback therefore holds a weak pointer and tests it before touching any member through
    // this.
    manager_->RefreshPlayerData(Zelvo::Callback<bool>([this, alive](bool read) {
      if (alive.expired()) return;
      if (!read) {
        out_ << "Record not refreshed: the backend's balances could not be read" << std::endl;
        return;
      }
      const Data::GameData& record = data_->GameData();
      const bool saved = data_->SaveGameData();
      out_ << "Record: " << record.SoftCurrency << " bones, rating " << record.EloPoints << ", as the backend booked"
           << (saved ? "" : " (NOT saved)") << std::endl;
    }));
  }

  // Both references are to Run's own arguments, which outlive the job because the job is a local
  // of Run.
  const Options& options_;
  std::ostream& out_;
  Data::DataManager* data_ = nullptr;
  Net::GameSparksManager* manager_ = nullptr;
  MatchScene::Scene* scene_ = nullptr;
  HUD_GameOverPanel* results_ = nullptr;
  std::optional<SkillUseTally> skillUses_;
  Zelvo::Subscriptions on_;
  std::map<int, int> dogOfPeer_, driverOf_;
  int myPeer_ = 0, clocks_ = 0, clockToPrint_ = 0, bonesBefore_ = 0;
  std::string lastCountdown_, lastTimeOut_;
  bool booked_ = false, pictureWritten_ = false, closing_ = false, abandoned_ = false;
  Summary summary_;
  // As the last member it is destroyed first, so a reply that comes while the others are being
  // destroyed already finds it expired.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the backend's late replies
};

}  // namespace

int Run(const Options& options, std::ostream& out) {
  const auto folder = engine::Application::DataPath();
  if (options.server)
    out << "glorp: one whole match, headless, against the server " << options.server->host << ":"
        << options.server->port << "; computer rivals take the places no other player takes" << std::endl;
  else
    out << "glorp: one whole match against three computer rivals, headless, on the backend and relay in this process"
        << std::endl;
  // A seed is promised to repeat the match only when the relay runs in this process; a server's
  // relay makes draws that this seed does not govern.
  if (options.seed && options.server)
    out << "Seed " << *options.seed << " (this client's draws; the server's relay draws its own)" << std::endl;
  else if (options.seed)
    out << "Seed " << *options.seed << " (--seed " << *options.seed << " plays this match again)" << std::endl;
  out << "Pace: "
      << (options.realTime || options.server ? "real time, 30 frames a second" : "as fast as the machine allows")
      << "; files in " << folder.string() << std::endl;

  MainJob mode(options, out);
  MatchRunner::Options run;
  run.relay = options.server ? MatchRunner::Relay::Remote : MatchRunner::Relay::Embedded;
  run.server = options.server;
  run.seed = options.seed;
  run.matchLength = options.matchLength;
  run.realTime = options.realTime;
  run.stop = options.stop;
  run.localDog = options.autoplay ? MatchRunner::LocalDog::Computer : MatchRunner::LocalDog::LoopWalk;
  run.maxGameSeconds = options.maxGameSeconds;
  run.scene.arena = options.arena;
  run.scene.settings = MatchScene::LoadSettings();
  // The lambda holds mode by reference, so mode must live until Play returns. The exit code is
  // read only after that, when the job's flags have their final values.
  run.scene.results = [&mode](const MatchScene::Scene& scene) { return mode.Results(scene); };
  MatchRunner::Play(run, mode);
  return mode.ExitCode();
}

namespace {

// A data folder made here is its owner's alone, as the backend makes it.
void MakeDataFolder(const std::filesystem::path& dataFolder, std::error_code& ec) {
  // create_directories returns true only when it made the folder, so one that already exists keeps
  // the permissions its owner gave it.
  if (std::filesystem::create_directories(dataFolder, ec))
    std::filesystem::permissions(dataFolder, std::filesystem::perms::owner_all, ec);
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const std::filesystem::path& dataFolder, std::string& error) {
  std::error_code ec;
  MakeDataFolder(dataFolder, ec);
  // The lock file lies beside the "match" folder and not inside it, because FreshFolder deletes
  // that folder with all it holds.
  const std::filesystem::path file = dataFolder / "match.lock";
  // A folder error skips the open and is reported from ec; otherwise the reason comes from errno.
  // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
  // the lock after this object is gone.
  const int fd = ec ? -1 : ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "the lock file " + file.string() + " cannot be opened: " + (ec ? ec.message() : std::strerror(errno));
    return nullptr;
  }
  // LOCK_NB makes a taken lock fail at once, so a second run ends with a message instead of
  // hanging until the first is over.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is copied first because close may overwrite it, and the message below depends on
    // telling a held lock from other errors.
    const int why = errno;
    ::close(fd);
    error = why == EWOULDBLOCK ? "another glorp is playing a match in " + dataFolder.string() + " (it holds " +
                                     file.string() + "); wait for it to end, or give another --data-dir"
                               : "the lock file " + file.string() + " cannot be locked: " + std::strerror(why);
    return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

// Closing the descriptor releases the lock, also when the process dies. The file stays on disk and
// does no harm there: it is the lock that counts, not whether the file exists.
FolderLock::~FolderLock() { ::close(fd_); }

// Nothing here looks at the lock, so call it only while holding the FolderLock of the same data
// folder; otherwise it would delete the files of a match still being played.
std::optional<std::filesystem::path> FreshFolder(const std::filesystem::path& dataFolder, std::string& error) {
  const std::filesystem::path folder = dataFolder / "match";
  std::error_code ec;
  MakeDataFolder(dataFolder, ec);
  // Each step runs only if the one before it succeeded, so ec holds the first failure. A "match"
  // folder that does not exist yet is no error for remove_all.
  if (!ec) std::filesystem::remove_all(folder, ec);
  if (!ec) std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "the match's folder " + folder.string() + " cannot be made afresh: " + ec.message();
    return std::nullopt;
  }
  return folder;
}

// The log sink and the LogFile own this together, so a copy of the sink that is still running when
// the LogFile is destroyed has a valid mutex and stream.
struct LogFile::State {
  std::mutex mutex;
  std::ofstream file;
  std::size_t warnings = 0, errors = 0;
};

LogFile::LogFile(std::filesystem::path file) : path_(std::move(file)), state_(std::make_shared<State>()) {
  state_->file.open(path_, std::ios::trunc);
  // If the file cannot be opened the current sink stays in place, so messages go on where they
  // went before and Open() tells the caller.
  if (!state_->file) return;
  std::shared_ptr<State> state = state_;
  // The sink captures the shared state and not this, and the sink it replaces is kept for the
  // destructor to put back.
  previous_ = engine::Log::SetSink([state](engine::LogLevel level, std::string_view message) {
    // Messages may come from several threads; the lock keeps each line whole and the counts in
    // step with the file.
    std::lock_guard lock(state->mutex);
    state->file << engine::LogLevelName(level) << ": " << message << '\n';
    if (level == engine::LogLevel::Warning) ++state->warnings;
    if (level == engine::LogLevel::Error) ++state->errors;
  });
}

LogFile::~LogFile() {
  // A file that never opened means that no sink was set, so there is none to put back.
  if (!state_->file.is_open()) return;
  // The old sink returns before the flush, so new messages no longer head for this file. Where two
  // LogFiles overlap, the later one has to go first, or a sink already retired would be put back.
  engine::Log::SetSink(std::move(previous_));
  state_->file.flush();
}

std::size_t LogFile::Warnings() const {
  std::lock_guard lock(state_->mutex);
  return state_->warnings;
}

std::size_t LogFile::Errors() const {
  std::lock_guard lock(state_->mutex);
  return state_->errors;
}

bool LogFile::Open() const { return state_->file.is_open(); }

}  // namespace MatchRun
