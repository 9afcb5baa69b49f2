#pragma once
// A short sound scenario, headless, at 30 frames per second: a looping
// effect requested past its limit and stopped again, a music cross-fade
// and a dialogue queue with a forced line. Each frame records what every
// busy channel holds.

#include <iosfwd>
#include <string>
#include <vector>

namespace Zelvo::Sound {

struct ChannelState {
  std::string channel;  // the channel's object name
  std::string clip;     // "" when it holds none
  bool playing = false;
  bool paused = false;
  float volume = 0;
};

struct SoundDemoFrame {
  int frame = 0;
  double time = 0;                  // seconds since the scenario began, at the frame's end
  std::vector<std::string> requests;  // what the scenario asked of the service this frame
  int loopCount = 0;                // outstanding requests of the looping effect
  std::vector<ChannelState> channels;  // music, dialogue, then the busy effect channels
};

// Runs the scenario on the sound service (adding one with 32 effect
// channels, and a bare root, when the program has none).
std::vector<SoundDemoFrame> RunSoundDemo();
// A line for each frame where a channel, the loop count or a request
// changed (change_lines.h), then a summary.
void PrintSoundDemo(const std::vector<SoundDemoFrame>& frames, std::ostream& out);

}  // namespace Zelvo::Sound
