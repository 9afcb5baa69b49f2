#pragma once
// A scripted minute with a dog of each breed on an empty stage, headless, at
// 30 frames per second: walking and running, idle breakers by feeling and
// zone, drinking at three heights, a bath, calling the owner, the head
// following a moving point, and each breed's effects. Every frame records
// what the tests read: each dog's animator states, the animation and
// timeline events fired, the sounds the sound service started and the
// effects alive.

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace Dogs {

struct DemoEffect {
  std::string name;
  int particles = 0;  // live particles in its hierarchy
};

struct DemoDog {
  std::string breed;
  std::string state;   // the base layer's state
  std::string mouth;   // the mouth layer's state
  float headTurn = 0;  // degrees between the head's forward and the body's
  bool tracking = false;  // the head tracks a target or blends back
  std::vector<std::string> events;  // animation and timeline events of the frame
  std::vector<DemoEffect> effects;
};

struct DemoSound {
  std::string clip;
  bool positional = false;
  engine::Vector3 position;
};

struct DogDemoFrame {
  int frame = 0;
  double time = 0;  // seconds at the frame's end
  std::vector<std::string> script;  // what the script did before the frame
  std::vector<DemoDog> dogs;
  std::vector<DemoSound> sounds;  // started in the frame
};

// Runs the minute (adding a bare root and a sound service with 32 effect
// channels when the program has none) and takes the stage down again.
std::vector<DogDemoFrame> RunDogDemo();
// A line for each frame where something changed (framework/services/demo/
// change_lines.h), then a summary a dog.
void PrintDogDemo(const std::vector<DogDemoFrame>& frames, std::ostream& out);

}  // namespace Dogs
