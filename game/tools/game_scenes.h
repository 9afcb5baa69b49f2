#pragma once
// The table of the build's scenes, each named with its builder: the boot
// scene (the root, the loading screen and the sign-in flow, built beside
// their code in the foundation), the home scene (beside the home screen),
// the match scene (the one match builder), the tutorial scenes (empty
// until their subsystem exists; each logs that it was loaded), and in debug
// builds the developers' test scenes.

#include <string_view>
#include <vector>

namespace GameScenes {

// The names of the build's scenes in build order: the test scenes too in a
// build that reports a debug build.
std::vector<std::string_view> SceneNames();
// Adds every scene to the build, the boot scene ("Empty") first. Once per run.
void RegisterScenes();
// Tells the root how to add the services of the layers above the foundation.
void InstallUpperServices();
// The name of the match scene of this build.
inline constexpr std::string_view kMatchScene = "Gameplayv7";

}  // namespace GameScenes
