#pragma once
// The match scene the home screen's play button loads: the one match
// builder with the shipped arena and settings, the controller with its HUD
// and the results screen, and the roster that makes the dogs the relay
// names. The scene table of the build and the home demonstration load it.

namespace GameplayScene {

// Builds it in the active world; false (logged) when it cannot be built.
bool Build();

}  // namespace GameplayScene
