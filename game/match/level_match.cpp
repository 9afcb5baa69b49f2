/*
 * Runs one match from the first relay clock to the podium. The first clock starts the camera
 * intro, its end starts the countdown, and the countdown starts play; later clocks move the timer,
 * fire the late-match cues and end play when the time is up. Update meanwhile ranks the teams from
 * the grid and watches for a lost relay, and once play is over it waits for the server's results
 * before opening the results screen, falling back on local counts. The flags _matchStarted and
 * _matchIsOver tie these paths together, so the order in which they are set matters.
 */
#include "game/match/level_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/application.h"
#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/core/date_time.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/color_info.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/font_dynamic.h"
#include "game/match/game_over_screen.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/match_analytics.h"
#include "game/match/match_online.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/spawner_bonestick.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"

namespace {

using Zelvo::Callback;
using Zelvo::Notifications;

// Pads to two digits, 7 to "07"; longer numbers are kept whole, and the buffer holds any 32-bit
// int.
std::string Two(int v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", v);
  return buffer;
}

std::string FloatText(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
  return buffer;
}

std::string LocalClock(std::int64_t utcMs) {
  const Zelvo::DateTime local = Zelvo::DateTime::FromUnixMilliseconds(utcMs).ToLocalTime();
  return Two(local.Hour()) + ":" + Two(local.Minute()) + ":" + Two(local.Second());
}

// A group that is not set or has gone is skipped, so callers need no check of their own; SetText
// below does the same for labels.
void SetAlpha(const engine::Ref<engine::CanvasGroup>& group, float alpha) {
  if (engine::CanvasGroup* g = group.Get()) g->SetAlpha(alpha);
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.Get()) t->text = std::move(text);
}

}  // namespace

// ---- helpers ----

void LevelMatch::PlayFX(const AudioClip& clip, bool fadeIn) {
  // Without the sound service or a clip this is silent, so a scene may leave clips unset.
  if (auto* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->PlayFX(clip, fadeIn);
}

void LevelMatch::PlayMusic(const AudioClip& clip, bool fadeIn) {
  if (auto* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->PlayMusic(clip, fadeIn);
}

std::string LevelMatch::Message(const char* id, const char* fallback) {
  if (auto* texts = Comp::MainGame::i18nManager) return texts->GetMessage(std::string_view(id), fallback);
  return fallback;
}

std::string LevelMatch::TimerText(std::int64_t left) {
  // The components of the time left, as a span's minutes and seconds read.
  const std::int64_t seconds = left / 1000;
  // 125000 ms gives "02:05". Hours are dropped, so 3725000 ms gives "02:05" as well. A negative
  // time has remainders of zero or less, which the lower bound turns into "00:00".
  const int minutes = std::max<int>(0, static_cast<int>(seconds / 60 % 60));
  const int secs = std::max<int>(0, static_cast<int>(seconds % 60));
  return Two(minutes) + ":" + Two(secs);
}

// A recursive quicksort by count, ascending, so the leader ends up in the last place. Equal counts
// do not keep their order: with four equal counts, teams 0, 1, 2, 3 come out as 2, 3, 0, 1 and
// team 1 leads. Another sort could name a different leader on a tie.
void LevelMatch::SortTeams(std::array<TeamCount, 4>& a, int lo, int hi) {
  // The pivot is kept as a value, because the swaps may move the entry it was read from.
  const int pivot = a[static_cast<std::size_t>(lo + (hi - lo) / 2)].second;
  int i = lo, j = hi;
  auto count = [&](int k) { return a[static_cast<std::size_t>(k)].second; };
  while (true) {
    while (i < hi && count(i) < pivot) ++i;
    while (j > lo && pivot < count(j)) --j;
    // Entries equal to the pivot are swapped too, and both indices then step on, so the loop makes
    // progress even when all counts are the same.
    if (i <= j) {
      std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
      ++i;
      --j;
    } else {
      break;
    }
  }
  if (lo < j) SortTeams(a, lo, j);
  if (i < hi) SortTeams(a, i, hi);
}

std::array<float, 4> LevelMatch::Shares(const GlorpCounter::GlorpMapData& map, bool fromServer) {
  const std::optional<int> teams[4] = {map.team1, map.team2, map.team3, map.team4};
  std::array<float, 4> shares{};
  if (fromServer) {
    // The server sends ten-thousandths: 2500 becomes 0.25. A missing team counts as 0.
    for (std::size_t k = 0; k < 4; ++k) shares[k] = static_cast<float>(teams[k].value_or(0)) / 10000.0f;
    return shares;
  }
  const int total = map.total.value_or(0);
  // An empty floor gives four zero shares instead of a division by zero.
  if (total <= 0) return shares;
  for (std::size_t k = 0; k < 4; ++k)
    shares[k] = static_cast<float>(teams[k].value_or(0)) / static_cast<float>(total);
  return shares;
}

// ---- start ----

void LevelMatch::Awake() {
  // These names are what Invoke looks up for the delayed calls in this class, so they must match
  // the strings used there.
  RegisterMethod("StartCountdown", [this] { StartCountdown(); });
  RegisterMethod("RefreshBonesCounter", [this] { RefreshBonesCounter(); });
  RegisterMethod("PlayWhistle", [this] { PlayWhistle(); });
  RegisterMethod("PlayAudienceClapping", [this] { PlayAudienceClapping(); });
}

void LevelMatch::Start() {
  netPlayersController = NetPlayersController::Instance();
  using L = LevelMatch;
  Keep(Notifications<int, std::int64_t>::Connect(UsedEvents::OnNetClockSync,
                                                 Callback<int, std::int64_t>::Bind<&L::ClockSync>(this)));
  Keep(Notifications<int, GlorpCounter::GlorpMapData>::Connect(
      UsedEvents::OnNetGlobalResults, Callback<int, GlorpCounter::GlorpMapData>::Bind<&L::ServerResults>(this)));
  Keep(Notifications<Net::FontData>::Connect(UsedEvents::OnNetRefreshFontState,
                                             Callback<Net::FontData>::Bind<&L::RefreshFontState>(this)));
  Keep(Notifications<>::Connect(UsedEvents::OnFinishedLevelCameraIntro, Callback<>::Bind<&L::OnFinishLevelCameraIntro>(this)));
  Keep(Notifications<std::vector<int>>::Connect(UsedEvents::SetRandomPlayersStartPosition,
                                                Callback<std::vector<int>>::Bind<&L::OnChangePlayersPosition>(this)));
  Keep(Notifications<>::Connect(UsedEvents::StartCountdown, Callback<>::Bind<&L::EnableGameplayUI>(this)));
  Keep(Notifications<>::Connect(UsedEvents::Player_Get_Bone, Callback<>::Bind<&L::PlayerGetBone>(this)));
  SetText(timer, "");
  for (const auto& t : textResults) SetText(t, "");
  if (engine::GameObject* spots = camerasAndSpots.Get()) spots->SetActive(false);
  // The fading panels sit on the same objects as the groups, so they are looked up here instead of
  // being set separately.
  if (engine::CanvasGroup* group = timerGroup.Get()) _timerPanel = group->gameObject()->GetComponent<PanelFade>();
  if (engine::CanvasGroup* group = mapNameGroup.Get()) mapNamePanel_ = group->gameObject()->GetComponent<PanelFade>();
  SetScoreBackgrounds();
}

// Pairs each team's match colour with a picture. The order of byPalette must follow teamColors:
// entry 0 is orange, 1 blue, 2 green; a colour that matches none of them keeps purple. It runs
// again after the camera intro, so colours set since the start are picked up.
void LevelMatch::SetScoreBackgrounds() {
  if (!colorInfo) return;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string* picture = &backgroundScorePurple;
    const std::string* byPalette[3] = {&backgroundScoreOrange, &backgroundScoreBlue, &backgroundScoreGreen};
    for (std::size_t c = 0; c < 3; ++c)
      if (colorInfo->matchTeamColors[i] == colorInfo->teamColors[c]) {
        picture = byPalette[c];
        break;
      }
    if (engine::Image* image = teamsBackgroundScore[i].Get()) image->sprite = *picture;
  }
}

// ---- the clock ----

void LevelMatch::ClockSync(const int& senderId, const std::int64_t& time) {
  serverTimeMs_ = time;
  const double now = engine::Time::GameTime();
  // After a pause the overlay stays up until a clock arrives more than half a second after the
  // resume. Clearing the pause flag also puts Update's watchdog back on its normal limit.
  if (engine::CanvasGroup* overlay = loadingPanelGroup.Get();
      overlay && overlay->alpha() == 1.0f && _timeResume && now - *_timeResume > 0.5) {
    engine::Log::Info("Disable Splash Screen from ClockSync " + FloatText(static_cast<float>(now)));
    if (PanelFade* panel = loadingPanel.Get()) panel->Disable();
    _gameHasBeenPaused = false;
  }
  const auto length = static_cast<std::int64_t>(std::llround(static_cast<double>(matchLength) * 1000.0));
  // Until play starts the end moves along with the clock, so the timer stands at the full length
  // during intro and countdown. StartMatch sets the flag, and from then on the last end time stays
  // fixed and the time left shrinks.
  if (!_matchStarted) endTimeMs_ = serverTimeMs_ + length;

  const std::int64_t left = endTimeMs_ - serverTimeMs_;
  SetText(timer, TimerText(left));
  const double secondsLeft = static_cast<double>(left) / 1000.0;
  // Clocks may skip past the exact moment, so the cues test for "at or below" and a flag keeps
  // each from firing twice.
  if (secondsLeft <= matchLength * 0.5 && !_halfTimeTriggered) {
    _halfTimeTriggered = true;
    Notifications<>::Invoke(UsedEvents::HalfTimeMatch);
  }
  // One clock fires at most one of these two cues. If the first clock under 30 s already shows 9 s
  // left, it brings the cheer and the next clock brings the rush.
  if (secondsLeft <= 30 && !_last30secondsTriggered) {
    _last30secondsTriggered = true;
    PlayFX(audienceCheer, false);
  } else if (secondsLeft <= 10 && !_rushTimeTriggered) {
    _rushTimeTriggered = true;
    Notifications<>::Invoke(UsedEvents::RushTimeMatch);
  }
  const std::int64_t wholeSeconds = left / 1000;
  const std::int64_t minutes = wholeSeconds / 60 % 60, s = wholeSeconds % 60;
  // The last minute, down to one whole second left; at zero the text is left for EndOfPlay to set.
  if (minutes == 0 && s >= 1) {
    if (s == 1) SetText(timeOutText, "1");
    if (s == 2) SetText(timeOutText, "2");
    if (s == 3) {
      SetText(timeOutText, "3");
      SetAlpha(timeOutPanel, 1);
      // Besides hiding the timer and scores, _timerDisabled stops LiveRanking, so no later refresh
      // overrides the "no leader" sent here. Clearing the leader keeps Update from bringing the
      // crown back.
      if (!_timerDisabled) {
        _timerDisabled = true;
        if (PanelFade* panel = _timerPanel.Get()) panel->Disable();
        if (PanelFade* panel = glorpScorePanel.Get()) panel->Disable();
        Notifications<int>::Invoke(UsedEvents::Refresh_Positions_Gameplay, kNoLeader);
        if (engine::RectTransform* crown = radarCrown.Get()) crown->gameObject()->SetActive(false);
        _firstPlayerTransform = nullptr;
      }
    }
    // A range rather than exactly 10, so a clock missed at 10 s still starts the sound at the next
    // one; the flag keeps it to a single start.
    if (s >= 4 && s <= 10 && !_countdownSoundPlaying) {
      _countdownSoundPlaying = true;
      PlayFX(countdownSound, false);
      const float clip = countdownSound && countdownSound->audio ? countdownSound->audio->length() : 0.0f;
      // The whistle comes 0.1 s before the clip ends, after 9.9 s for a clip of 10 s. Without a
      // clip the length is 0 and the delay is held at 0.
      Invoke("PlayWhistle", std::max(0.0f, clip - 0.1f));
    }
  }
  // Update adds to this between clocks and gives the match up when it grows too large.
  _timeSinceLastClockSync = 0;

  // The first clock shows that the relay is running the match. Its sender is remembered, so this
  // block runs once: it closes matchmaking, lifts the loading screen and starts the camera intro,
  // whose end leads to the countdown.
  if (!_serverId) {
    _serverId = senderId;
    endTimeMs_ = serverTimeMs_ + length;
    Notifications<>::Invoke(UsedEvents::ClearRenderTexture);
    engine::Log::Info("Match should end at " + LocalClock(endTimeMs_));
    Net::GameSparksManager* online = MatchOnline::Manager();
    if (online) online->EndMatchmaking();
    Notifications<>::Invoke(UsedEvents::DisableLoadingScreen);
    Notifications<>::Invoke(UsedEvents::StartLevelCameraIntro);
    PlayMusic(prematchMusic, false);
    SetAlpha(mapNameGroup, 1);
    // Offline there is nobody to send to and the fonts keep their local state.
    if (online) {
      for (const auto& f : fonts)
        if (const FontDynamic* font = f.Get()) online->SendFontData(font->Table(), {});
      for (const Net::FontModification& change : listFontChanges) online->SendFontParameterChange(change, {});
    }
  }
  // Play ends when the clock reaches the end time. The second test keeps further clocks, or clocks
  // after the server's results or an abandoned match, from ending it again.
  if (serverTimeMs_ < endTimeMs_ || _matchIsOver) return;
  EndOfPlay();
}

void LevelMatch::EndOfPlay() {
  engine::Log::Info("Partida terminada");
  SetText(timeOutText, Message("GAMEPLAY_TIMEOUT", "0"));
  Net::GameSparksManager* online = MatchOnline::Manager();
  // With a single player in the session the grid's counts are sent straight away. Otherwise,
  // offline included, GlorpCounter counts the floor.
  if (online && online->SessionInfo().GetPlayerCount() == 1) {
    const GlorpCounter::GlorpMapData counts = grid ? grid->GetGlorpMapData() : GlorpCounter::GlorpMapData{0, 0, 0, 0, 0};
    const int total = counts.total.value_or(0);
    auto share = [total](const std::optional<int>& team) {
      // These shares go to the log alone; the text stands in for a division by zero on an empty
      // floor.
      return total == 0 ? std::string("NaN") : FloatText(static_cast<float>(team.value_or(0)) / static_cast<float>(total));
    };
    engine::Log::Info("Grid: " + share(counts.team1) + " | " + share(counts.team2) + " | " + share(counts.team3) + " | " +
                      share(counts.team4));
    online->SendGlorpData(counts, {});
  } else if (GlorpCounter* counter = gameObject()->GetComponent<GlorpCounter>()) {
    counter->MatchEnded();
  } else {
    engine::Log::Error("LevelMatch: there is no GlorpCounter to count the floor");
  }
  SetText(timer, "00:00");
  // From the next Update on, the match waits for the server's results, at most
  // timeFallbackForServerResults seconds, before the results screen opens.
  _matchIsOver = true;
  Notifications<>::Invoke(UsedEvents::EndMatch);
  Invoke("PlayAudienceClapping", 1);
  SetAlpha(timeOutPanel, 1);
}

void LevelMatch::ServerResults(const int&, const GlorpCounter::GlorpMapData& map) {
  engine::Log::Info("Disable Splash from ServerResults " + FloatText(static_cast<float>(engine::Time::GameTime())));
  if (PanelFade* panel = loadingPanel.Get()) panel->Disable();
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->EndMatchmaking();
  // Results can come before the local clock has run out. Setting this makes Update go straight to
  // the results screen, and ClockSync no longer calls EndOfPlay.
  _matchIsOver = true;
  _gameoverDataRetrievedFromServer = true;
  // The total is left out because the server's values are already shares. That team1 holds a value
  // is how EnableGameOverPanel recognises that results came.
  _glorpMapData = {map.team1, map.team2, map.team3, map.team4, std::nullopt};
}

void LevelMatch::RefreshFontState(const Net::FontData& data) {
  // The state goes to the first font with the matching id, and an unknown id is ignored.
  for (const auto& f : fonts)
    if (FontDynamic* font = f.Get(); font && font->fontId == data.fontId) return font->RefreshState(data);
}

// ---- the intro, the countdown and the start of play ----

void LevelMatch::OnFinishLevelCameraIntro() {
  if (PanelFade* panel = mapNamePanel_.Get()) panel->Disable();
  Invoke("StartCountdown", countdownDelayTime);
  SetScoreBackgrounds();
}

void LevelMatch::StartCountdown() {
  // This class listens to the same notification, which is how EnableGameplayUI brings up the timer
  // and the bone counter.
  Notifications<>::Invoke(UsedEvents::StartCountdown);
  StartRoutine(Countdown());
}

// "3" fades in for half a second and stands for another half, "2" and "1" stand for a second each,
// so play starts about three seconds in. The times add up frame deltas, so each step overruns by
// part of a frame.
engine::Routine LevelMatch::Countdown() {
  const char* numbers[] = {"3", "2", "1"};
  for (int n = 0; n < 3; ++n) {
    SetText(countdownText, numbers[n]);
    float t = 0;
    if (n == 0) {
      while (t < 0.5f) {
        SetAlpha(countdownGroup, t / 0.5f);
        co_await engine::NextFrame{};
        t += engine::Time::DeltaTime();
      }
      SetAlpha(countdownGroup, 1);
      t = 0;
      while (t < 0.5f) {
        co_await engine::NextFrame{};
        t += engine::Time::DeltaTime();
      }
    } else {
      while (t < 1.0f) {
        co_await engine::NextFrame{};
        t += engine::Time::DeltaTime();
      }
    }
  }
  SetText(countdownText, Message("GAMEPLAY_GLORP", "GLORP!"));
  // Play starts as the word appears; its half second of standing and half second of fading run
  // during play.
  StartMatch();
  float t = 0;
  while (t < 0.5f) {
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
  }
  t = 0;
  while (t < 0.5f) {
    SetAlpha(countdownGroup, 1 - t / 0.5f);
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
  }
  // The loop ends before it sets an alpha of exactly 0, so the last trace is removed here.
  SetAlpha(countdownGroup, 0);
}

void LevelMatch::EnableGameplayUI() {
  SetAlpha(timerGroup, 1);
  SetAlpha(canvasGroup, 1);
  if (PanelFade* panel = bonesCounterPanel.Get()) panel->Enable({});
}

void LevelMatch::StartMatch() {
  // Set before the notification, so listeners already find the match started. It also freezes the
  // end time, lets LiveRanking name a leader and switches Update to its watchdog for play.
  _matchStarted = true;
  Notifications<>::Invoke(UsedEvents::StartMatch);
  PlayMusic(levelMusic, false);
  if (Zelvo::Game::Instance()) {
    auto& board = Zelvo::Game::Blackboard();
    const auto key = BlackBoardVariables::BlackBoard_Session_Matches_Started;
    board.SetVariable(key, board.GetVariable<int>(key, true) + 1, true);
  }
  // The relay is told the timing of the bonestick groups and which spawner belongs to which group
  // before the schedule below starts sending changes.
  if (Net::GameSparksManager* online = MatchOnline::Manager()) {
    for (const auto& g : listBonestickGroupChanges)
      online->SendBonestickGroupModification(g.groupId, g.t_activation, g.t_activation_maxDelay, g.t_deactivation,
                                             g.t_deactivation_maxDelay, g.biscuits_max, {});
    for (const auto& s : bonestickSpawners)
      if (const Spawner_Bonestick* point = s.Get()) online->SendBonestickSpawnerData(point->spawnerID, point->spawnerGroupID, {});
  }
  StartRoutine(BonestickSchedule());
}

// Sends the scheduled spawner changes as they fall due and finishes when the list is empty. Timers
// count seconds from the start of play and need no order, as the whole list is gone through in
// each frame.
engine::Routine LevelMatch::BonestickSchedule() {
  float t = 0;
  while (!listBonestickSpawnerChanges.empty()) {
    co_await engine::NextFrame{};
    t += engine::Time::DeltaTime();
    for (std::size_t i = 0; i < listBonestickSpawnerChanges.size(); ++i) {
      const Spawner_Bonestick_Modification change = listBonestickSpawnerChanges[i];
      if (change.timer > t) continue;
      // Offline the entry is still removed, since otherwise the loop would not end.
      if (Net::GameSparksManager* online = MatchOnline::Manager())
        online->SendBonestickSpawnerModification(change.minValue, change.maxValue, {});
      // The entry that moves into the freed place waits for the next frame.
      listBonestickSpawnerChanges.erase(listBonestickSpawnerChanges.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Reported after the last scheduled change, or at once when there was none. The match's own dog
  // list is preferred over the data manager's, and an unknown dog leaves the name unset.
  auto event = std::make_unique<Analytics_Events::Match_Start>();
  if (const Data::DataManager* data = Comp::MainGame::dataManager)
    if (const DogList* dogs = dogList ? dogList.get() : data->dogList.get())
      if (const DogInfo* dog = dogs->GetDog(data->GameData().SelectedDog)) event->SetDog_Name(dog->developmentName);
  MatchAnalytics::Report(std::move(event));
}

// The list gives, for each player, the index of a child of this object to stand on: with 2, 0, 3,
// 1 player 0 goes to child 2 and player 1 to child 0. A shorter list leaves the remaining players
// where they are.
void LevelMatch::OnChangePlayersPosition(const std::vector<int>& positionIDs) {
  const NetPlayersController* roster = netPlayersController.Get();
  if (!roster) return;
  for (int p = 0; p < 4 && p < static_cast<int>(positionIDs.size()); ++p) {
    engine::Transform* dog = roster->GetPlayer(p);
    if (!dog) continue;
    const int spot = positionIDs[static_cast<std::size_t>(p)];
    // The numbers come in with the notification, so they are checked against the children before
    // GetChild uses them.
    if (spot < 0 || spot >= transform()->childCount()) {
      engine::Log::Warning("LevelMatch: start spot " + std::to_string(spot) + " of player " + std::to_string(p) +
                           " is not in the arena; the dog stays where it is");
      continue;
    }
    const engine::Transform* at = transform()->GetChild(spot);
    if (auto* participant = dog->gameObject()->GetComponent<NetPlayerController>())
      participant->PlaceAt(at->position(), at->rotation());
    else
      dog->SetPosition(at->position());
  }
}

void LevelMatch::PlayerGetBone() {
  // The count rises at once and the label follows half a second later. It reads the total at that
  // moment, so a second bone within the half second is already shown.
  ++_currentBones;
  Invoke("RefreshBonesCounter", 0.5f);
}

void LevelMatch::RefreshBonesCounter() { SetText(bonesCounterText, "x " + std::to_string(_currentBones)); }

// ---- every frame ----

bool LevelMatch::RelayLost() const {
  // Lost means no manager, no session, or a session that is not ready.
  const Net::GameSparksManager* online = MatchOnline::Manager();
  const platform::RTSession* session = online ? online->Session() : nullptr;
  return !session || !session->Ready();
}

void LevelMatch::Update() {
  const float dt = engine::Time::DeltaTime();
  if (_matchIsOver) {
    // The results screen opens once; after that, or after Abandon, there is nothing left to do
    // here.
    if (_gameoverPanelEnabled) return;
    _elapsedTimeWaitingForData += dt;
    if (_gameoverDataRetrievedFromServer || _elapsedTimeWaitingForData >= timeFallbackForServerResults) {
      _gameoverPanelEnabled = true;
      EnableGameOverPanel();
    }
    return;
  }
  LiveRanking(dt);
  if (_firstPlayerTransform) LeaderCrown();
  const bool hacking = hackObject && hackObject->activeInHierarchy();
  // A tutorial match, or one with an active hackObject, has no watchdog, so missing clocks do not
  // end it.
  if (tutorialMatch || hacking) return;
  _timeSinceLastClockSync += dt;
  if (_matchStarted) {
    // After a pause a separate limit applies until a clock lifts the overlay and clears the flag.
    if (_timeSinceLastClockSync > (_gameHasBeenPaused ? kWatchdogAfterPauseSeconds : kWatchdogSeconds))
      Abandon("no clock from the relay for " + FloatText(_timeSinceLastClockSync) + " s");
    return;
  }
  // Before play the relay may still be getting everyone ready: a session
  // that is gone counts as lost, and a relay that keeps it but sends no
  // first clock within its longest wait, or stops the clock it started.
  _timeWithoutRelay = RelayLost() ? _timeWithoutRelay + dt : 0;
  // The time without a relay falls back to 0 in any frame with a ready session, so short gaps do
  // not add up. The silence limit below depends on _serverId: a longer-lasting wait constant
  // applies until the first clock, the watchdog's after it.
  if (_timeWithoutRelay > kLostBeforePlaySeconds)
    Abandon("the relay was lost before play");
  else if (_timeSinceLastClockSync > (_serverId ? kWatchdogSeconds : kFirstClockWaitSeconds))
    Abandon("no clock from the relay for " + FloatText(_timeSinceLastClockSync) + " s before play");
}

// The match is left without results: nothing to show, so the results
// screen never opens on the local count to claim a place the relay never gave.
void LevelMatch::Abandon(const std::string& why) {
  engine::Log::Warning("LevelMatch: " + why + "; back to the main menu");
  // Together these two flags make Update return at once, so no results screen opens, and the first
  // also keeps a late clock from running EndOfPlay.
  _matchIsOver = true;
  _gameoverPanelEnabled = true;
  abandoned_ = true;
  Logout();
}

void LevelMatch::LiveRanking(float dt) {
  _elapsedTimeRefreshMapData += dt;
  if (_elapsedTimeRefreshMapData < refreshTimeMapData || _timerDisabled) return;
  // Subtracting instead of clearing carries the surplus over: with a refresh time of 0.5 s and
  // 0.53 s elapsed, 0.03 s counts toward the next one, and the average rate holds.
  _elapsedTimeRefreshMapData -= refreshTimeMapData;
  if (!grid) return;
  _glorpMap = grid->GetGlorpMapData();
  // The grid's counts are kept up to date before play as well, but a leader is named only once
  // play has started.
  if (!_matchStarted) return;
  std::array<TeamCount, 4> teams = {TeamCount{0, _glorpMap.team1.value_or(0)}, TeamCount{1, _glorpMap.team2.value_or(0)},
                                    TeamCount{2, _glorpMap.team3.value_or(0)}, TeamCount{3, _glorpMap.team4.value_or(0)}};
  SortTeams(teams, 0, 3);
  const int leader = teams[3].first;
  Notifications<int>::Invoke(UsedEvents::Refresh_Positions_Gameplay, leader);
  const NetPlayersController* roster = netPlayersController.Get();
  // The dog the crown points to; without a roster or a dog it is null and Update skips
  // LeaderCrown.
  _firstPlayerTransform = roster ? roster->GetPlayer(leader) : nullptr;
}

void LevelMatch::LeaderCrown() {
  engine::RectTransform* crown = radarCrown.Get();
  const engine::Camera* camera = engine::Camera::main();
  const engine::Transform* leader = _firstPlayerTransform.Get();
  if (!crown || !camera || !leader) return;
  const engine::Vector3 screen = camera->WorldToScreenPoint(leader->position());
  float x = screen.x / static_cast<float>(engine::Screen::Width());
  float y = screen.y / static_cast<float>(engine::Screen::Height());
  if (screen.z < 0) {
    if (x < 0 || x > 1) x = -x;
    if (y < 0 || y > 1) y = -y;
  }
  engine::Transform* t = crown->transform();
  // Added per frame, not per second: at 0.1 the crown grows or shrinks fully in ten frames.
  const float step = std::clamp(radarScaleSpeed, 0.0f, 1.0f);
  const bool offScreen = x < 0 || x > 1 || y < 0 || y > 1;
  if (offScreen) {
    // Only the change to off-screen resets the scale, so the crown grows from nothing once and
    // then keeps its size.
    if (!_isRadarActive) {
      _isRadarActive = true;
      t->SetLocalScale(engine::Vector3::Zero());
      crown->gameObject()->SetActive(true);
    }
    float scale = t->localScale().x;
    if (scale < 1) {
      scale = std::clamp(scale + step, 0.0f, 1.0f);
      t->SetLocalScale({scale, scale, scale});
    }
    // Looked up while the crown shows, because the lead may pass to another dog with another
    // breed.
    if (engine::Image* icon = crown->gameObject()->GetComponent<engine::Image>())
      if (const auto* selector = leader->gameObject()->GetComponent<DogSelector>(); selector && dogList)
        if (const DogInfo* breed = dogList->GetDog(selector->DogID())) icon->sprite = breed->radarIcon;
    const engine::RectTransform* area = t->parent() ? t->parent()->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    const engine::Vector2 P = area ? area->rect().size() : engine::Vector2(static_cast<float>(engine::Screen::Width()),
                                                                   static_cast<float>(engine::Screen::Height()));
    const engine::Vector2 C = crown->rect().size();
    // The side is taken from the leader's world x relative to the camera, not from the projected
    // point.
    const bool left = (leader->position() - camera->transform()->position()).x <= 0;
    // Keeps the whole crown inside its parent: for a parent 1920 wide and a crown 100 wide it sits
    // at -910 or 910.
    const float targetX = (left ? -1.0f : 1.0f) * (P.x / 2 - C.x / 2);
    const float lowY = C.y / 2 - P.y / 2, highY = P.y / 2 - C.y / 2;
    // Maps the screen fraction to the height the crown can use. With a parent 1080 high and a
    // crown 100 high, 0 gives -490, 0.5 gives 0 and 1 gives 490.
    const float targetY = lowY + (highY - lowY) * std::clamp(y, 0.0f, 1.0f);
    // Sideways the crown jumps to its edge; vertically it covers half the remaining distance in
    // each frame.
    crown->anchoredPosition = {targetX, (crown->anchoredPosition.y + targetY) * 0.5f};
  } else {
    _isRadarActive = false;
    float scale = t->localScale().x;
    if (scale >= 0) {
      // Back on screen, the crown shrinks by the same step and is switched off when it reaches 0.
      scale = std::clamp(scale - step, 0.0f, 1.0f);
      t->SetLocalScale({scale, scale, scale});
      if (scale <= 0) crown->gameObject()->SetActive(false);
    }
  }
}

void LevelMatch::OnApplicationPause(bool paused) {
  // The overlay put up here outlasts the resume: ClockSync or ServerResults takes it down once the
  // relay is heard again.
  if (paused && !_matchIsOver && !tutorialMatch) {
    if (PanelFade* panel = loadingPanel.Get()) panel->gameObject()->SetActive(true);
    SetAlpha(loadingPanelGroup, 1);
    _gameHasBeenPaused = true;
    engine::Log::Info("Game paused at " + FloatText(static_cast<float>(engine::Time::GameTime())));
    return;
  }
  engine::Log::Info("Resume game at " + FloatText(static_cast<float>(engine::Time::GameTime())));
  _timeResume = engine::Time::GameTime();
}

// ---- the results ----

void LevelMatch::EnableGameOverPanel() {
  SetAlpha(timeOutPanel, 0);
  Notifications<>::Invoke(UsedEvents::HUD_DeactivateGlorp);
  engine::Component* panel = _gameOverPanel.Get();
  if (panel) panel->gameObject()->SetActive(true);
  if (engine::GameObject* cam = peeCamera.Get()) cam->SetActive(false);
  if (engine::GameObject* cam = peeLowResolutionCamera.Get()) cam->SetActive(false);
  SetAlpha(canvasGroup, 0);
  SetAlpha(timerGroup, 0);
  if (PanelFade* bones = bonesCounterPanel.Get()) bones->Disable();
  for (const auto& s : bonestickSpawners)
    if (Spawner_Bonestick* point = s.Get()) point->gameObject()->SetActive(false);
  if (engine::GameObject* spots = camerasAndSpots.Get()) spots->SetActive(true);
  // Missing dogs, or dogs without a controller, stay null in their place, so an index still means
  // the same player.
  std::array<NetPlayerController*, 4> players{};
  if (const NetPlayersController* roster = netPlayersController.Get())
    for (int p = 0; p < 4; ++p)
      if (engine::Transform* dog = roster->GetPlayer(p))
        players[static_cast<std::size_t>(p)] = dog->gameObject()->GetComponent<NetPlayerController>();
  // Null when there is no panel or it is of another kind; the panel is then shown without names
  // and podium.
  auto* screen = dynamic_cast<GameOverScreen*>(panel);
  if (screen) screen->SetPlayerNamesAndDogs(players, _currentBones);

  if (_glorpMapData.team1) {
    podiumShares_ = Shares(_glorpMapData, true);
  } else {
    // No results came: the local pixel count, else (counted on the grid, or
    // never finished) the grid's counts.
    const GlorpCounter* counter = gameObject()->GetComponent<GlorpCounter>();
    // A pixel count is used only when it is finished; while it still runs its numbers would be
    // partial, and the grid's counts are taken instead. Without a grid the podium gets zeros.
    if (counter && counter->glorpMap.team1 && !counter->IsCounting()) {
      _glorpMapData = counter->glorpMap;
    } else if (grid) {
      engine::Log::Info("LevelMatch: no pixel count and no results; the podium shows the grid's counts");
      _glorpMapData = grid->GetGlorpMapData();
    } else {
      _glorpMapData = {0, 0, 0, 0, 0};
    }
    // Local counts are raw numbers and are divided by their total, unlike the server's
    // ten-thousandths above.
    podiumShares_ = Shares(_glorpMapData, false);
  }
  if (screen) screen->SetPodiumValues(podiumShares_[0], podiumShares_[1], podiumShares_[2], podiumShares_[3]);
}

void LevelMatch::Logout() {
  if (SceneLoader* loader = Comp::MainGame::sceneLoader) loader->LoadScene(ScenesNames::MainMenu, 0.3f);
}

void LevelMatch::PlayAgain() {
  // The button may be pressed more than once. Connecting a second time would load the scene twice
  // for one match found, and connecting before the search starts means that an early answer is
  // heard.
  if (!_listeningMatchFound) {
    _listeningMatchFound = true;
    Keep(Notifications<>::Connect(UsedEvents::OnMatchFound, Callback<>::Bind<&LevelMatch::OnMatchFound>(this)));
  }
  if (Net::GameSparksManager* online = MatchOnline::Manager()) {
    const Data::DataManager* data = Comp::MainGame::dataManager;
    // Without player data the search runs with 0 Elo points.
    online->StartMatchmaking(data ? static_cast<int>(data->GameData().EloPoints) : 0);
  }
  Notifications<>::Invoke(UsedEvents::EnableLoadingScreen);
}

void LevelMatch::OnMatchFound() {
  if (SceneLoader* loader = Comp::MainGame::sceneLoader) loader->LoadScene(ScenesNames::Gameplay(), 0);
}

void LevelMatch::Clear() { Notifications<>::Invoke(UsedEvents::ClearRenderTexture); }

void LevelMatch::PlayWhistle() { PlayFX(whistleSound, false); }

// Called by name one second after EndOfPlay, and faded in, unlike the whistle.
void LevelMatch::PlayAudienceClapping() { PlayFX(audienceClapping, true); }
