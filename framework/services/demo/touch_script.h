#pragma once
// Touch scripts: touches, the pointer and keys replayed frame by frame
// through the input device, for the main program and for tests.
//
// Format: plain text, one command per line; "#" starts a comment and blank
// lines are skipped. Frames count from 1; events given for frame N happen
// on the device just before frame N runs.
//
//   frame N          the following events happen before frame N (never back)
//   wait N           the following events happen N frames later
//   down ID X Y      finger ID touches the screen at pixel (X, Y)
//   move ID X Y      finger ID moves to (X, Y)
//   up ID            finger ID leaves the screen
//   cancel ID        the platform cancels finger ID
//   mouse X Y        the pointer moves to (X, Y)
//   press B          mouse button B (0 left, 1 right, 2 middle) goes down
//   release B        mouse button B goes up
//   key K down|up    key K, by key-code name ("UpArrow", "Space", "A") or number
//   end N            replay until frame N (default: one frame after the last event)
//
// A line "N: command; command; ..." gives every event of frame N at once
// and also moves the current frame to N. Example, a tap and a drag:
//
//   1: down 0 100 200
//   3: move 0 140 200
//   4: move 0 180 210; key UpArrow down
//   6: up 0; key UpArrow up

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace Zelvo::In {

struct TouchScriptEvent {
  enum class Kind { Down, Move, Up, Cancel, Mouse, Press, Release, KeyDown, KeyUp };
  Kind kind = Kind::Down;
  int id = 0;  // finger, mouse button or key code
  float x = 0;
  float y = 0;
};

struct TouchScript {
  std::map<int, std::vector<TouchScriptEvent>> frames;  // frame number → its events in order
  int lastFrame = 0;                                   // frames to replay
};

// Nothing, with the line and reason in error, when the text is not a script.
std::optional<TouchScript> ParseTouchScript(std::string_view text, std::string& error);
// The script in the file; nothing, with the reason in error, when it is
// missing, not a file (a folder), cannot be read or is not a script.
std::optional<TouchScript> ReadTouchScript(const std::string& path, std::string& error);
// Puts the events of one frame on the input device.
void ApplyTouchScriptFrame(const TouchScript& script, int frame);

// Replays the script file on the input service (adding one, and a bare root,
// when the program has none). With trace, prints every event the service
// raises, one line each ("frame 2 OnTouchStart [TouchEx: ...]"), and every
// hook a collider under a touch hears ("frame 2 OnMouseDown Bowl 400.0
// 300.0"). Returns 0, or 2 after printing why the script cannot be read.
int RunTouchScript(const std::string& path, bool trace, std::ostream& out, std::ostream& err);

}  // namespace Zelvo::In
