#pragma once
// The scene names. The match scene's name is empty until the boot scene
// sets it from the remote settings; a name that is not a scene of the build
// is refused, so the field always names a loadable scene or nothing.

#include <string>
#include <string_view>

class ScenesNames {
 public:
  static constexpr std::string_view Empty = "Empty";
  static constexpr std::string_view MainMenu = "MainMenu";
  static constexpr std::string_view DefaultGameplay = "Gameplayv7";
  static constexpr std::string_view Tutorial_Intro = "Tutorial_Intro";
  static constexpr std::string_view Tutorial_Gameplay = "Tutorial_Gameplay";
  static constexpr std::string_view Tutorial_Skill = "Tutorial_Gameplay_Skills";

  static const std::string& Gameplay() { return gameplay_; }
  // Takes a scene of the build; anything else is logged and refused, and the
  // name held stays. Returns whether the name was taken.
  static bool SetGameplay(std::string_view name);
  // Back to no match scene, as before the boot scene sets one.
  static void ClearGameplay() { gameplay_.clear(); }
  // Whether a scene of the build has this name.
  static bool IsInBuild(std::string_view name);

 private:
  static inline std::string gameplay_;
};
