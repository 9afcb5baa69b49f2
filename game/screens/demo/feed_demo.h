#pragma once
// glorp --feed-demo [food|water]: the home scene on the backend in this
// process with an adopted dog. The care button pressed, the bowl dragged
// by touches aimed through the scene's camera (a release too early, then
// a drag held outside the dog's circle), the dog's walk and animator
// states, the meal or drink, the popup and its grant, the bonus offer and
// a watched ad's reward, the care buttons' badges and countdowns, then a
// forged care grant over the cap and its refusal on the screen. Prints
// each step, every backend event and its answer, and a short summary.

#include <ostream>
#include <string_view>

#include "game/screens/main_menu_scene.h"

namespace HomeDemo {

// kind: "food" or "water". 0 done, 1 failed (the printout says what).
int RunFeedDemo(std::string_view kind, std::ostream& out);

// The same feeding on a home screen the game loaded, on its own services:
// the care button, the drag, the meal and its grant, the offer closed, the
// badges. Its step headings number on from steps. True when the dog ate.
bool FeedOnHome(const MainMenuScene::Scene& home, std::ostream& out, int& steps);

}  // namespace HomeDemo
