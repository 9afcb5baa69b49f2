#pragma once
// The scenes of the build, each made by code of ours: the boot scene with
// the root object, the loading screen and the sign-in flow, and the home,
// match and tutorial scenes (empty until their subsystems exist; each logs
// that it was loaded).

#include <string_view>

namespace GameScenes {

// Adds every scene to the build, the boot scene ("Empty") first. Once per run.
void RegisterScenes();
// Tells the root how to add the services of the layers above the foundation.
void InstallUpperServices();
// The name of the match scene of this build.
inline constexpr std::string_view kMatchScene = "Gameplayv7";

}  // namespace GameScenes
