#pragma once
// The gift-and-upgrade tutorial walked by script on a home scene that runs,
// as a person would: it taps what each screen asks (the gift button, the
// item cards, the continue buttons, the shelter tab, the dog's row, the
// upgrade button, the done panel, the end screens' exit) and prints what
// the screens show: each screen's text as typed, the gift's bounce, the
// items of the gift, the tabs locked then unlocked, the end screens "4/5"
// and "5/5", and every request the tutorial makes (the victories, the gift,
// the top-up, the upgrade) with the backend's answer.
//
// Any demonstration built on HomeDemo::Run can call it once the home scene
// is open (on the run's services, or the game's own when it has none); the tutorial is attached to the scene when the scene's builder
// did not, and offered as the home screen's start offers it.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/screens/demo/home_demo.h"

namespace platform {
class Transport;
}

namespace GiftTutorialWalk {

// What the walk saw; every field as the backend booked it.
struct Result {
  bool done = false;        // both parts walked to their end screen
  int victories = 0;        // of the selected dog before the gift
  int giftItems = 0;        // the gift's item cards shown
  int cardsAfterTopUp = 0;  // the dog's cards once topped up
  std::int64_t bonesAfterTopUp = 0;
  int dogLevelBefore = 0, dogLevelAfter = 0;
  std::vector<std::string> parts;  // the end screens' counts, in order ("4/5", "5/5")
  int requests = 0, refused = 0;   // the tutorial's requests and the refusals among them
};

struct Options {
  // The transport the client uses now; the walk prints through it and puts
  // it back after. None: the backend in this process's own.
  std::shared_ptr<platform::Transport> transport;
  // Frames a screen may take to type or a step to come, before it fails.
  int patienceFrames = 900;
};

// Walks the tutorial over run.home to its "5/5" and prints to out. False
// (the run failed, saying why) when the tutorial is not offered or a step
// does not come.
bool Walk(HomeDemo::Run& run, std::ostream& out, const Options& options = {}, Result* result = nullptr);

}  // namespace GiftTutorialWalk
