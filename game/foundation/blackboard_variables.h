#pragma once
// Keys of the session counters in the blackboard's persistent table; each
// key's text is its own field name.

#include <string_view>

class BlackBoardVariables {
 public:
  static constexpr std::string_view BlackBoard_Session_Matches_Started = "BlackBoard_Session_Matches_Started";
  static constexpr std::string_view BlackBoard_Session_Matches_Completed = "BlackBoard_Session_Matches_Completed";
  static constexpr std::string_view BlackBoard_Session_Bubble_Minigame_Completed =
      "BlackBoard_Session_Bubble_Minigame_Completed";
  static constexpr std::string_view BlackBoard_Minigame_Started = "BlackBoard_Minigame_Started";
  static constexpr std::string_view BlackBoard_Minigame_Completed = "BlackBoard_Minigame_Completed";
  static constexpr std::string_view MatchPlayed = "MatchPlayed";
  static constexpr std::string_view MatchFirstPlace = "MatchFirstPlace";
  static constexpr std::string_view InterstitialTriggerCount = "InterstitialTriggerCount";
};

// The engine's tag and layer names (nothing in the game reads them).
class Tags {
 public:
  static constexpr std::string_view Untagged = "Untagged";
  static constexpr std::string_view Respawn = "Respawn";
  static constexpr std::string_view Finish = "Finish";
  static constexpr std::string_view EditorOnly = "EditorOnly";
  static constexpr std::string_view MainCamera = "MainCamera";
  static constexpr std::string_view Player = "Player";
  static constexpr std::string_view GameController = "GameController";
};

class Layers {
 public:
  static constexpr std::string_view Default = "Default";
};
