#pragma once
// The developers' test scenes, built by code with the tools of
// dev_tools.h. Only debug builds have them, and only a build that reports
// a debug build puts them in its scene table.

#include "engine/app/application.h"

#if GLORP_DEBUG_TOOLS

#include <string_view>

#include "engine/objects/scene_list.h"

namespace TestScenes {

// The feels minigame bench: a camera, two dogs and the five feels minigames.
inline constexpr std::string_view PostmatchMinigames = "TestDogsPostmatchMinigames";
// The backend test screen (GameSparksUITest).
inline constexpr std::string_view Backend = "TestGameSparksUI";
// The debug audio panel, the screenshot saver, the random generator check,
// the animation browser, the effect previews and the component copier.
inline constexpr std::string_view Tools = "TestDebugTools";

struct Entry {
  std::string_view name;
  void (*build)();
};
inline constexpr std::size_t kCount = 3;
// Every test scene with its builder.
const Entry (&All())[kCount];

}  // namespace TestScenes

#endif  // GLORP_DEBUG_TOOLS
