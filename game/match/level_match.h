#pragma once
// The one controller of a match scene. It follows the relay's clock (op
// 300), the only clock of an online match: each clock packet re-computes
// the time left, drives the timer and the half-time, last-30-seconds and
// rush-time cues and the last-seconds countdown, and ends the match on the
// first packet at or past the end. The first packet starts the scene (the
// floor cleared, the camera intro, the fountain tables uploaded); the end
// of the intro runs the "3", "2", "1", "GLORP!" countdown and starts play
// (the bonestick tables uploaded). During play it ranks the teams from the
// grid, shows who leads and a crown toward the leader when its dog is off
// screen, and watches for a lost relay. At the end it counts the floor
// (the grid with one human, the glorp texture otherwise), waits for the
// relay's results with a fallback and opens the results screen.
//
// Times are kept in UTC milliseconds; local time appears only in the log.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/panel_fade.h"
#include "game/match/glorp_counter.h"
#include "game/online/match_records.h"

class ColorInfo;
class DogList;
class FontDynamic;
class GridGenerator;
class NetPlayersController;
class Spawner_Bonestick;

class LevelMatch : public engine::Component {
 public:
  using AudioClip = Zelvo::Sound::AudioClipWrapperPtr;
  struct Spawner_BonestickGroup_Modification {
    int groupId = 0;
    float t_activation = 0, t_activation_maxDelay = 0, t_deactivation = 0, t_deactivation_maxDelay = 0;
    int biscuits_max = 0;
  };
  struct Spawner_Bonestick_Modification {
    float timer = 0;  // seconds after the start of play
    float minValue = 0, maxValue = 0;
  };

  // How long without a clock packet leaves the match (after a pause: the
  // short one). Longer than a relay session lasts without an answer: its
  // timeout is 12 s (a 10 s outage keeps it), and ENet notices it on its
  // next retry, up to some 20 s after the cut. So an outage the session
  // survives never ends the match, and a session that did end is heard as
  // lost before the watchdog leaves.
  static constexpr float kWatchdogSeconds = 30;
  static constexpr float kWatchdogAfterPauseSeconds = 2;
  // A session already gone before play is left after this.
  static constexpr float kLostBeforePlaySeconds = 10;
  // How long the scene waits for the relay's first clock: the relay starts
  // at most 15 s after the match was made (its wait for the players), and
  // then the watchdog's own time.
  static constexpr float kFirstClockWaitSeconds = 15 + kWatchdogSeconds;
  static constexpr int kNoLeader = 2147483647;

  // ---- authored ----
  float matchLength = 120;
  float refreshTimeMapData = 0.5f;
  float timeFallbackForServerResults = 5;
  float countdownDelayTime = 0.5f;
  float radarScaleSpeed = 0.2f;
  bool tutorialMatch = false;
  AudioClip levelMusic, prematchMusic, whistleSound, audienceCheer, audienceClapping, countdownSound;
  std::shared_ptr<ColorInfo> colorInfo;
  engine::Ref<GridGenerator> grid;
  std::vector<engine::Ref<FontDynamic>> fonts;
  std::vector<Net::FontModification> listFontChanges;
  std::vector<engine::Ref<Spawner_Bonestick>> bonestickSpawners;
  std::vector<Spawner_Bonestick_Modification> listBonestickSpawnerChanges;
  std::vector<Spawner_BonestickGroup_Modification> listBonestickGroupChanges;
  engine::Ref<engine::GameObject> hackObject;
  engine::Ref<engine::GameObject> peeCamera, peeLowResolutionCamera;
  std::shared_ptr<const DogList> dogList;
  engine::Ref<engine::Component> _gameOverPanel;  // a GameOverScreen
  engine::Ref<engine::CanvasGroup> timeOutPanel;
  engine::Ref<engine::Text> timeOutText;
  engine::Ref<engine::CanvasGroup> timerGroup;
  engine::Ref<engine::Text> timer;
  engine::Ref<PanelFade> bonesCounterPanel;
  engine::Ref<engine::Text> bonesCounterText;
  engine::Ref<engine::CanvasGroup> countdownGroup;
  engine::Ref<engine::Text> countdownText;
  engine::Ref<engine::CanvasGroup> mapNameGroup;
  engine::Ref<PanelFade> loadingPanel;
  engine::Ref<engine::CanvasGroup> loadingPanelGroup;
  engine::Ref<PanelFade> glorpScorePanel;
  std::array<engine::Ref<engine::Image>, 4> teamsBackgroundScore;
  std::string backgroundScoreOrange = "BackgroundScoreOrange", backgroundScoreBlue = "BackgroundScoreBlue",
              backgroundScoreGreen = "BackgroundScoreGreen", backgroundScorePurple = "BackgroundScorePurple";
  std::array<engine::Ref<engine::Text>, 4> textResults;
  engine::Ref<engine::GameObject> camerasAndSpots;
  engine::Ref<engine::CanvasGroup> canvasGroup;
  engine::Ref<engine::RectTransform> radarCrown;

  // ---- operations ----
  void ClockSync(const int& senderId, const std::int64_t& time);
  void ServerResults(const int& senderId, const GlorpCounter::GlorpMapData& map);
  void RefreshFontState(const Net::FontData& data);
  void OnFinishLevelCameraIntro();
  void StartCountdown();
  void StartMatch();
  void EnableGameplayUI();
  void OnChangePlayersPosition(const std::vector<int>& positionIDs);
  void PlayerGetBone();
  void RefreshBonesCounter();
  void EnableGameOverPanel();
  void Logout();
  void PlayAgain();
  void OnMatchFound();
  void Clear();
  void PlayWhistle();
  void PlayAudienceClapping();

  // Sorts (team, count) pairs ascending by count with the match's quicksort
  // (ties are not kept in team order: four equal counts give teams 2, 3, 0, 1).
  using TeamCount = std::pair<int, int>;
  static void SortTeams(std::array<TeamCount, 4>& teams, int lo, int hi);
  // "mm:ss" of the time left (each component truncated, never below 0).
  static std::string TimerText(std::int64_t millisecondsLeft);
  // The podium's shares: the relay's ten-thousandths when they came, else
  // the local count over its total; a total of 0 gives shares of 0.
  static std::array<float, 4> Shares(const GlorpCounter::GlorpMapData& map, bool fromServer);

  // ---- read-back ----
  bool MatchStarted() const { return _matchStarted; }
  bool MatchIsOver() const { return _matchIsOver; }
  bool GameOverPanelEnabled() const { return _gameoverPanelEnabled; }
  bool ResultsFromServer() const { return _gameoverDataRetrievedFromServer; }
  // The watchdog left the match: the relay was lost or its clock stopped.
  bool Abandoned() const { return abandoned_; }
  std::optional<int> ServerId() const { return _serverId; }
  std::int64_t ServerTimeMs() const { return serverTimeMs_; }
  std::int64_t EndTimeMs() const { return endTimeMs_; }
  int CurrentBones() const { return _currentBones; }
  const GlorpCounter::GlorpMapData& ResultsMap() const { return _glorpMapData; }
  engine::Transform* Leader() const { return _firstPlayerTransform.Get(); }
  bool RadarActive() const { return _isRadarActive; }
  const std::array<float, 4>& PodiumShares() const { return podiumShares_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  void SetScoreBackgrounds();
  void EndOfPlay();
  void LiveRanking(float dt);
  void LeaderCrown();
  bool RelayLost() const;
  void Abandon(const std::string& why);
  engine::Routine Countdown();
  engine::Routine BonestickSchedule();
  static void PlayFX(const AudioClip& clip, bool fadeIn);
  static void PlayMusic(const AudioClip& clip, bool fadeIn);
  static std::string Message(const char* id, const char* fallback);

  engine::Ref<NetPlayersController> netPlayersController;
  engine::Ref<PanelFade> _timerPanel;
  engine::Ref<PanelFade> mapNamePanel_;
  std::int64_t serverTimeMs_ = 0;
  std::int64_t endTimeMs_ = 0;
  std::optional<int> _serverId;
  bool _matchStarted = false;
  bool _matchIsOver = false;
  bool _gameHasBeenPaused = false;
  float _timeSinceLastClockSync = 0;
  float _timeWithoutRelay = 0;
  std::optional<double> _timeResume;
  bool _halfTimeTriggered = false, _last30secondsTriggered = false, _rushTimeTriggered = false,
       _countdownSoundPlaying = false, _timerDisabled = false;
  GlorpCounter::GlorpMapData _glorpMapData;
  GlorpCounter::GlorpMapData _glorpMap;
  float _elapsedTimeRefreshMapData = 0;
  engine::Ref<engine::Transform> _firstPlayerTransform;
  bool _isRadarActive = false;
  bool _gameoverPanelEnabled = false, _gameoverDataRetrievedFromServer = false;
  bool abandoned_ = false;
  float _elapsedTimeWaitingForData = 0;
  int _currentBones = 0;
  bool _listeningMatchFound = false;
  std::array<float, 4> podiumShares_{};
};
