#pragma once
// What the match shows about the players besides the controls: the tag over
// each dog (before the countdown the player's card: name, rating, level,
// medals of the last places, flag; from the countdown the small name, the
// glorp tank bar and the leader's crown), the feed line telling who used
// which skill on whom, and two labels with the arena's localised name.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "game/match/roster/participant_faces.h"
#include "game/match/skills/skill_message.h"

class ColorInfo;
class HUD_PanelFade;
class NetPlayerController;
class SkillCenter;

// The player level of a rating: the last level of the requirements table
// whose rating is not above it, 1 below them all.
int EvaluatePlayerLevel(long long eloPoints);

class HUD_Player : public engine::Component, public MatchNameTag {
 public:
  // Scene values.
  std::shared_ptr<ColorInfo> colorInfo;
  engine::Ref<engine::CanvasGroup> playerInfoCanvas;
  engine::Ref<engine::Image> playerFlag;
  engine::Ref<engine::Text> username, ingameDisplayUsername, eloText, eloLevelText;
  engine::Ref<engine::Image> backgroundImage;
  std::vector<std::string> backgroundSprites;  // by palette index
  std::vector<engine::Ref<engine::Image>> medals;  // newest first
  std::vector<std::string> medalSprites;           // first place to fourth
  std::string CountryFileCSV;                      // the country table's text
  engine::Ref<engine::Image> crown;
  engine::Ref<engine::CanvasGroup> playerPeeCanvas;
  engine::Ref<engine::Image> peeBarBackground, peeBar;

  void ShowPlayerInfo();
  void HidePlayerInfo();
  void SetFillbar(int idPlayer, float amount);
  void HideBar();
  void SetAsPlayer() override { _isPlayer = true; }
  void SetELO(int elo, const std::vector<int>& matches, const std::string& desiredCountry) override;
  void ShowCrown(int idPlayer);

  int PlayerID() const { return _playerID; }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Transform> _cameraTransform;
  int _playerID = 0;
  bool _isPlayer = false;
  bool _barListening = false;
};

class IngameMessageCenter : public engine::Component {
 public:
  using SkillMessageData = ::SkillMessageData;
  struct IngameMessage {
    int priority = 1;  // 2 when it concerns the local player
    std::string message;
    float timeStamp = 0;
    bool operator==(const IngameMessage&) const = default;
  };

  // Scene values.
  std::shared_ptr<ColorInfo> colorInfo;
  float minTime = 1.5f;
  float maxTime = 3;
  float timeToRemoveFromQueue = 4;
  float timeDelayBetweenMessages = 0.3f;
  engine::Ref<HUD_PanelFade> panel;
  engine::Ref<engine::Text> textMessage;

  void ReceiveSkillMessage(const SkillMessageData& messageData);
  void ShowNextMessage();
  void HideCurrentMessage();
  bool PlayerIsUser(int userID);
  bool PlayerIsVictim(const std::vector<int>& victimIDs);
  NetPlayerController* GetPlayer(int playerID) const;
  NetPlayerController* GetLocalPlayer() const;

  const std::vector<IngameMessage>& Queue() const { return _queue; }
  bool ShowingMessage() const { return _showingMessage; }

 protected:
  void Start() override;
  void Update() override;

 private:
  std::string NameTag(int player) const;

  std::vector<IngameMessage> _queue;
  std::vector<IngameMessage> _messagesToDelete;
  engine::Ref<SkillCenter> _skillCenter;
  engine::Ref<NetPlayerController> _localPlayer;
  bool _showingMessage = false;
  float _timeShowingMessage = 0;
  bool _hidingMessage = false;
  float _delayBetweenMessages = 0;
};

// The arena's localised name on the label of its own object.
class MapName : public engine::Component {
 public:
  std::string mapName;

 protected:
  void Awake() override;
};

// The matchmaking sentence with the arena's name put in.
class SearchingMapText : public engine::Component {
 public:
  std::string _textID;
  std::string textToReplace;
  std::string mapName;

 protected:
  void Awake() override;
};
