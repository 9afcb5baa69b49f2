#pragma once
// The results screen of a match: four podiums in a random order, each
// rising to its team's share of the floor, the medals and shares over the
// dogs, a camera that pulls back from the local player's dog, and then the
// pop-up that pays the bones by place and level under the daily limit,
// counts up the bones and the rating change, offers a rewarded ad now and
// then, and on closing books the place, the rating, the victory and the
// analytics events and goes home.
//
// A team, a player, a colour slot and a match index are one number 0..3;
// podium slot i shows team _customOrder[i].

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/render/renderer.h"
#include "engine/time/routine.h"
#include "engine/ui/graphic.h"
#include "framework/core/date_time.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/foundation/panel_fade.h"
#include "game/match/game_over_screen.h"
#include "game/match/glorp_counter.h"

class ColorInfo;
class DogList;
class LevelMatch;
class NetPlayerController;

// One podium: its block (first child) sinks, then rises to the share's
// height with the dog (last child) on top and the label group over the
// dog's head; the callbacks run when the block stops.
class HUD_GameOver_PodiumSpot : public engine::Component {
 public:
  float maximumPosition = 4;
  float minimumPosition = 0;
  float timeToChangeSlowPhase = 0.5f;
  float timeToChangeFastPhase = 1.5f;
  engine::AnimationCurve fasthPhaseAnimation = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
  std::vector<Zelvo::Callback<>> podiumDelegate;

  void ModifyBarSize(float percentage, engine::Transform* canvas);
  bool Finished() const { return finished_; }

 private:
  engine::Routine ModifyBarSizeCoroutine(float percentage, engine::Ref<engine::Transform> canvas);
  engine::Vector3 Head() const;
  void Follow(engine::Transform* canvas);

  engine::Ref<engine::Transform> _podium;
  engine::Ref<engine::Transform> _dog;
  bool finished_ = false;
};

class HUD_GameOverPanel : public engine::Component, public GameOverScreen {
 public:
  using AudioClip = Zelvo::Sound::AudioClipWrapperPtr;
  static constexpr float kLostConnectionSeconds = 8;

  // ---- scene values (results) ----
  std::array<engine::Ref<HUD_GameOver_PodiumSpot>, 4> podiums;
  std::shared_ptr<const DogList> dogList;
  std::shared_ptr<ColorInfo> colorList;
  std::array<engine::Ref<engine::GameObject>, 4> playerCanvas;
  engine::AnimationCurve bounceCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
  std::array<engine::Ref<engine::Text>, 4> playerNames, playerScores;
  std::array<engine::Ref<engine::Image>, 4> playerScorePanels;
  std::string glorpPanelOrange = "GlorpPanelOrange", glorpPanelBlue = "GlorpPanelBlue",
              glorpPanelGreen = "GlorpPanelGreen", glorpPanelPurple = "GlorpPanelPurple";
  std::array<engine::Ref<engine::Image>, 4> medals;
  std::array<std::string, 4> spriteMedals{"Medal1", "Medal2", "Medal3", "Medal4"};
  std::array<engine::Ref<engine::Renderer>, 4> cubeRenderers, downCubeRenderers;
  engine::Ref<engine::Camera> gameOverCamera;
  std::array<engine::Ref<engine::Camera>, 4> playerCameras;
  std::array<AudioClip, 2> podiumSounds;
  AudioClip podiumCelebration, podiumFireworks, whistleSound, podiumClapping;

  // ---- scene values (pop-up) ----
  engine::Ref<LevelMatch> levelMatch;
  engine::Ref<PanelFade> popup;
  engine::Ref<engine::Image> popupPosition;
  std::array<std::string, 4> spriteMedalsSmall{"MedalSmall1", "MedalSmall2", "MedalSmall3", "MedalSmall4"};
  engine::Ref<engine::Text> victoryPointsText, softCoinsText, crownText, crownTimerText;
  float timeToShowPopUp = 0.5f;
  engine::Ref<engine::GameObject> popupButtons;
  std::vector<engine::Ref<engine::Image>> crownImages;
  engine::MaterialPtr grayScaleMaterial;
  engine::Ref<engine::GameObject> adsButton;

  // Which tutorial's match the screen ends, set by its scripter; None in an
  // online match.
  enum class Tutorial { None, Gameplay, Skills };
  void SetTutorial(Tutorial tutorial) { tutorialKind_ = tutorial; }
  Tutorial TutorialKind() const { return tutorialKind_; }

  // ---- GameOverScreen ----
  void SetPlayerNamesAndDogs(const std::array<NetPlayerController*, 4>& players, int extraBones) override;
  void SetPodiumValues(float t1, float t2, float t3, float t4) override;
  // The tutorials: the four dogs' placements, the player's first.
  void SetPlayerNamesAndDogs(const std::array<engine::Transform*, 4>& players);
  // The tutorial count ("SendGlorpMapData").
  void SetPodiumValues(const GlorpCounter::GlorpMapData& map);
  static bool FakeWinMatchResults(float& player1, float& player2, float& player3, float& player4);

  void PositionCalculator(const std::array<float, 4>& playerScores);
  int GetPlayerPosition(int player) const;
  // The share shown over a podium: percent with at most two decimals.
  static std::string ShareText(float share);
  // Level 1..12 of a rating.
  static int EvaluatePlayerLevel(long long eloPoints);
  // Bones and rating change of a place index (0 = first) at a player level.
  static int PlaceBones(int place, int level);
  static int PlaceElo(int place);
  static int DailyLimit(int level);
  // "+N" for N at or above 0, else the bare number.
  static std::string SignedText(int value);
  // The time until the next gift: "{0}h", "{0}h {1}min", "{0}min" or "{0}s"; empty at 0 or less.
  static std::string CrownTimerText(Zelvo::TimeSpan remaining);

  // ---- pop-up ----
  void RefreshDailyBonestickTime(const Zelvo::DateTime& time);
  void Btn_WatchAdd();
  void RewardedAdClosed(bool completed);
  void OnPopUpClose(bool withInterstitialAdd);
  void InterstitialClosed(bool videoEnded);
  void CloseEndGamePanel(int player);
  void Exit();
  void CloseTutorialPanel();

  // ---- read-back ----
  const std::vector<int>& CustomOrder() const { return _customOrder; }
  const std::vector<int>& PlayersPositions() const { return playersPositions; }
  const std::array<float, 4>& TeamsResult() const { return _teamsResult; }
  int PlayerToZoom() const { return _playerToZoom; }
  int FinalSoftCoins() const { return finalSoftCoins; }
  bool MatchWithRewardedAd() const { return matchWithRewardedAd; }
  bool PopupClosed() const { return popupClosed; }
  bool Paid() const { return paid_; }
  bool PopUpStarted() const { return popUpStarted_; }
  // The backend's answers to the match's claims (its pay, its place; the
  // ad's bonus and the dog's victory are only counted and logged): none
  // until it answered; a refusal means nothing of it was recorded.
  std::optional<bool> PayAccepted() const { return payAccepted_; }
  std::optional<bool> PlaceAccepted() const { return placeAccepted_; }
  int ClaimsUnanswered() const { return claimsOut_; }
  engine::GameObject* PodiumDog(int slot) const;

 protected:
  void Start() override;
  void Update() override;

 private:
  void SetCustomOrder();
  void SetSlot(int slot, NetPlayerController* p, engine::Transform* tutorialDog);
  void SetScorePanels();
  engine::GameObject* InstantiateDog(int dogId, int numPlayer);
  void OnPodiumFinished();
  void PlayCelebrationSounds();
  int PlayerPlace() const;
  void Booked(const char* what);
  void PayAnswered(std::optional<int> paid);
  void AdBonusAnswered(bool accepted);
  void PlaceAnswered(bool accepted);
  void VictoryAnswered(bool accepted);
  engine::Routine EndPanelLostConnectionFallback();
  engine::Routine ZoomOutPlayer();
  engine::Routine ShowResultsCoroutine();
  engine::Routine Bounce(engine::Ref<engine::Transform> element);
  engine::Routine ShowPopUp();
  engine::Routine PopUp_Coroutine();
  engine::Routine CrownBounceAnim(engine::Ref<engine::Transform> goToScale, float minScale, float maxScale,
                                  float timeToScale);
  void UpdateCrownTimer();

  std::vector<int> _customOrder;
  std::vector<int> playersPositions;
  std::array<engine::Ref<engine::GameObject>, 4> _dogs;
  std::array<float, 4> _teamsResult{};
  int _playerToZoom = 0;
  int _playerToZoomID = 0;
  int _extraBones = 0;
  bool podiumSoundTriggered = false;
  float podiumSoundLenght = 0;
  engine::RoutineHandle endPanelLostConnectionFallback{};
  bool fallbackRunning_ = false;
  bool showPopUpStarted_ = false;
  bool popUpStarted_ = false;
  bool popupClosed = false;
  bool tutorial_ = false;
  Tutorial tutorialKind_ = Tutorial::None;
  // The pop-up.
  int finalSoftCoins = 0;
  bool paid_ = false;
  int _playerPosition = 0;
  bool matchWithRewardedAd = false;
  bool rewardedAdSeen = false;
  bool listeningRewarded_ = false, listeningInterstitial_ = false;
  bool closed_ = false;
  // The claims sent, and the answers come back.
  int claimsOut_ = 0;
  int adBonus_ = 0;
  std::optional<bool> payAccepted_, placeAccepted_;
};

namespace ResultsScreen {

struct Options {
  std::shared_ptr<ColorInfo> colours;
  std::shared_ptr<const DogList> breeds;
  LevelMatch* match = nullptr;  // the pop-up's match; none outside one
  PanelMaker popup;             // how the pop-up shows and hides; none: the screens' fading panel
};

// The results screen's tree, hidden until the match opens it: the panel,
// four podiums (each with its block) and their label groups (name, share,
// score panel, medal) and cameras, the closing camera, and the pop-up
// (place, bones, rating, crowns and their timer, the crown images, the
// buttons and the ad button, both hidden).
HUD_GameOverPanel* Build(const Options& options);

}  // namespace ResultsScreen
