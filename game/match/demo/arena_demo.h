#pragma once
// glorp --arena-demo: a dog walked through the authored arena by a touch
// script, on the match scene's stage (the fountains open, a floor, a camera
// looking down). The player's dog (driven by the one-hand joystick) starts
// at the first start spot and a small dog stands in the middle; each frame
// records where the dog is, its heading, tank, whether it pees and drinks,
// how many grid cells its team owns and the peeing states it sent. The
// print gives a line for each frame where one of them changed, then a
// summary.

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/match/match_packets.h"

namespace ArenaDemo {

inline constexpr const char* kArena = "Backyard";
inline constexpr const char* kDefaultScript = "TouchScripts/arena_walk.txt";

struct Frame {
  int frame = 0;
  engine::Vector3 position;
  float heading = 0;  // degrees from +z toward +x, 0 to 360
  float tank = 0;
  float tankMax = 0;
  bool peeing = false;
  bool drinking = false;
  int painted = 0;  // grid cells of the dog's team
  std::vector<MatchPackets::Packet> peeStates;  // op 103 sent in the frame
  engine::Vector3 other;                        // the standing dog
};

// Replays the script (the shipped one when empty) and returns each frame;
// nothing, with the reason in error, when the scene or script is unusable.
std::vector<Frame> Run(const std::string& scriptPath, std::string& error);
void Print(const std::vector<Frame>& frames, std::ostream& out);
// The program's --arena-demo: 0, or 2 after printing why it cannot run.
int RunAndPrint(const std::string& scriptPath, std::ostream& out, std::ostream& err);

}  // namespace ArenaDemo
