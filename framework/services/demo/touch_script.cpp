/*
 * Parses touch scripts and replays them against the running world. The text goes through Parser,
 * which keeps a current frame and files each event under it, giving a map from frame number to
 * events and the number of frames to replay. RunTouchScript reads the file, makes sure there is an
 * input service, listens to its events, then for each frame puts the scripted events on the input
 * device and steps the world. Frame numbers, mouse buttons and key codes are checked while parsing
 * and not again in the replay.
 */
#include "framework/services/demo/touch_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/input/input_manager.h"

namespace Zelvo::In {

namespace {

// Caps both the current frame and the replay length. An event may sit on frame 1000000, but its
// default length is then 1000001 and the script is refused, unless an end command sets a length
// within the cap.
constexpr int kMaxFrames = 1'000'000;

// The views point into the given line and live only as long as its text. A carriage return counts
// as a blank, so files with CRLF line ends parse too.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave start at the end of the line; without this test "up 0 " would gain an
    // empty third word and fail the word count.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The whole word has to be the number: "3x" stops short of the end and fails, as does a value
// outside the int range. from_chars takes a minus sign but no plus.
bool ParseInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// from_chars also reads "nan" and "inf", so the finite check is what keeps them out of positions.
bool ParseFloat(std::string_view s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Good for one text: Run moves script_ out, and the frame counters are not reset.
class Parser {
 public:
  std::optional<TouchScript> Run(std::string_view text, std::string& error) {
    int lineNo = 0;
    std::size_t start = 0;
    // With <=, an empty text still passes through once as a blank line; start then lands one past
    // the end and stops the loop.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++lineNo;
      std::string_view line = text.substr(start, end - start);
      // The comment is cut before Line looks for a colon, so a ":" or ";" inside a comment has no
      // effect.
      if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
      if (!Line(line)) {
        error = "touch script line " + std::to_string(lineNo) + ": " + why_;
        return std::nullopt;
      }
      start = end + 1;
    }
    // A last event on frame 3 gives 4 frames, and a script without events gives 1. A wait at the
    // end adds nothing, since only Add moves lastEvent_.
    script_.lastFrame = end_ > 0 ? end_ : lastEvent_ + 1;
    if (script_.lastFrame > kMaxFrames) {
      error = "touch script: more than " + std::to_string(kMaxFrames) + " frames";
      return std::nullopt;
    }
    return std::move(script_);
  }

 private:
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

  bool Line(std::string_view line) {
    // The text before the first colon must be a single whole number. Empty pieces between
    // semicolons hold no words and pass as no command, so "3:" alone just moves to frame 3.
    if (auto colon = line.find(':'); colon != std::string_view::npos) {
      auto head = Words(line.substr(0, colon));
      int frame = 0;
      if (head.size() != 1 || !ParseInt(head[0], frame)) return Fail("a frame line starts with its frame number");
      if (!MoveTo(frame)) return false;
      std::string_view rest = line.substr(colon + 1);
      std::size_t s = 0;
      while (s <= rest.size()) {
        std::size_t e = rest.find(';', s);
        if (e == std::string_view::npos) e = rest.size();
        if (!Command(Words(rest.substr(s, e - s)))) return false;
        s = e + 1;
      }
      return true;
    }
    return Command(Words(line));
  }

  // current_ starts at 1, so refusing to go back also refuses zero and negative frames. Naming the
  // current frame again is allowed and appends to its events.
  bool MoveTo(int frame) {
    if (frame < current_) return Fail("frame " + std::to_string(frame) + " goes back");
    if (frame > kMaxFrames) return Fail("frame " + std::to_string(frame) + " is too far");
    current_ = frame;
    return true;
  }

  void Add(TouchScriptEvent e) {
    // The map entry is made only here, so a frame in the map has at least one event.
    script_.frames[current_].push_back(e);
    lastEvent_ = std::max(lastEvent_, current_);
  }

  bool Command(const std::vector<std::string_view>& w) {
    using Kind = TouchScriptEvent::Kind;
    if (w.empty()) return true;
    const std::string_view c = w[0];
    int n = 0;
    if (c == "frame" || c == "wait" || c == "end") {
      // The word count is tested first, so w[1] exists, and n is compared only after ParseInt has
      // filled it. A wait may be 0; frame and end start at 1.
      if (w.size() != 2 || !ParseInt(w[1], n) || n < (c == "wait" ? 0 : 1))
        return Fail(std::string(c) + " needs a whole number");
      if (c == "frame") return MoveTo(n);
      // Checked before adding: a wait near the int range would wrap.
      if (c == "wait") {
        // current_ stays within kMaxFrames, so the difference is not negative. On frame 10 the
        // longest wait accepted is 999990.
        if (n > kMaxFrames - current_) return Fail("wait " + std::to_string(n) + " goes too far");
        return MoveTo(current_ + n);
      }
      // Leaves the current frame alone, so events may still follow; the last end given wins.
      end_ = n;
      return true;
    }
    if (c == "down" || c == "move") {
      TouchScriptEvent e{c == "down" ? Kind::Down : Kind::Move};
      if (w.size() != 4 || !ParseInt(w[1], e.id) || !ParseFloat(w[2], e.x) || !ParseFloat(w[3], e.y))
        return Fail(std::string(c) + " needs a finger id and a position");
      Add(e);
      return true;
    }
    if (c == "up" || c == "cancel") {
      TouchScriptEvent e{c == "up" ? Kind::Up : Kind::Cancel};
      if (w.size() != 2 || !ParseInt(w[1], e.id)) return Fail(std::string(c) + " needs a finger id");
      Add(e);
      return true;
    }
    if (c == "mouse") {
      TouchScriptEvent e{Kind::Mouse};
      if (w.size() != 3 || !ParseFloat(w[1], e.x) || !ParseFloat(w[2], e.y)) return Fail("mouse needs a position");
      Add(e);
      return true;
    }
    if (c == "press" || c == "release") {
      TouchScriptEvent e{c == "press" ? Kind::Press : Kind::Release};
      if (w.size() != 2 || !ParseInt(w[1], e.id) || e.id < 0 || e.id > 2)
        return Fail(std::string(c) + " needs a mouse button 0, 1 or 2");
      Add(e);
      return true;
    }
    if (c == "key") {
      if (w.size() != 3 || (w[2] != "down" && w[2] != "up")) return Fail("key needs a key and down or up");
      int code = 0;
      // The number is tried first: "32" is taken as a code, and only a word that is not an int is
      // looked up as a name.
      if (!ParseInt(w[1], code)) {
        auto named = engine::KeyCodeFromName(w[1]);
        if (!named) return Fail("no key named " + std::string(w[1]));
        code = static_cast<int>(*named);
      }
      // Keeps the cast to KeyCode in ApplyTouchScriptFrame within range.
      if (code < 0 || code >= engine::KeyCodeCount()) return Fail("no key code " + std::string(w[1]));
      Add(TouchScriptEvent{w[2] == "down" ? Kind::KeyDown : Kind::KeyUp, code});
      return true;
    }
    return Fail("unknown command '" + std::string(c) + "'");
  }

  TouchScript script_;
  std::string why_;
  int current_ = 1;
  int lastEvent_ = 0;
  int end_ = 0;
};

std::string Format(const char* format, float a, float b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

}  // namespace

std::optional<TouchScript> ParseTouchScript(std::string_view text, std::string& error) {
  return Parser().Run(text, error);
}

// The kind decides whether id is read as a finger, a button or a key code. Events go out in script
// order; a frame without an entry leaves the device untouched.
void ApplyTouchScriptFrame(const TouchScript& script, int frame) {
  using Kind = TouchScriptEvent::Kind;
  auto it = script.frames.find(frame);
  if (it == script.frames.end()) return;
  for (const TouchScriptEvent& e : it->second) {
    switch (e.kind) {
      case Kind::Down: engine::InputDevice::TouchDown(e.id, e.x, e.y); break;
      case Kind::Move: engine::InputDevice::TouchMove(e.id, e.x, e.y); break;
      case Kind::Up: engine::InputDevice::TouchUp(e.id); break;
      case Kind::Cancel: engine::InputDevice::TouchCancel(e.id); break;
      case Kind::Mouse: engine::InputDevice::SetMousePosition({e.x, e.y, 0}); break;
      case Kind::Press: engine::InputDevice::SetMouseButton(e.id, true); break;
      case Kind::Release: engine::InputDevice::SetMouseButton(e.id, false); break;
      case Kind::KeyDown: engine::InputDevice::SetKey(static_cast<engine::KeyCode>(e.id), true); break;
      case Kind::KeyUp: engine::InputDevice::SetKey(static_cast<engine::KeyCode>(e.id), false); break;
    }
  }
}

std::optional<TouchScript> ReadTouchScript(const std::string& path, std::string& error) {
  std::error_code ec;
  // A folder opens as a stream that reads nothing: it would pass for an empty script.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "touch script: " + path + (std::filesystem::exists(path, ec) ? " is not a file" : " does not exist");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // For an empty file this sets the fail bit on text, not on in, so the file is accepted as a
  // script without events.
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    error = "touch script: cannot read " + path;
    return std::nullopt;
  }
  return ParseTouchScript(text.str(), error);
}

int RunTouchScript(const std::string& path, bool trace, std::ostream& out, std::ostream& err) {
  std::string error;
  // Read before anything is set up, so a bad script adds neither a root nor a service.
  auto script = ReadTouchScript(path, error);
  if (!script) {
    err << error << "\n";
    return 2;
  }

  Demo::EnsureRoot();
  InputManager* input = Game::GetManager<InputManager>();
  if (!input) input = Game::AddManager<InputManager>();
  if (!input) {
    err << "touch script: no input service\n";
    return 2;
  }

  int frame = 0;
  int events = 0;
  // Holds frame by reference, so each line prints the frame being replayed. Events are counted
  // with or without trace.
  auto line = [&](std::string_view name, const std::string& detail) {
    ++events;
    if (trace) out << "frame " << frame << " " << name << " " << detail << "\n";
  };
  auto touchTrace = [&](std::string_view name) {
    return Callback<TouchExPtr>([&line, name](const TouchExPtr& t) { line(name, t->ToString()); });
  };
  auto keyTrace = [&](std::string_view name) {
    return Callback<engine::KeyCode>([&line, name](const engine::KeyCode& k) {
      line(name, std::to_string(static_cast<int>(k)) + " " + engine::KeyCodeName(k));
    });
  };
  const Callback<float, float> onMove([&](float x, float y) { line("OnMouseMove", Format("%.1f %.1f", x, y)); });
  const auto onStart = touchTrace("OnTouchStart"), onTouchMove = touchTrace("OnTouchMove"),
             onPress = touchTrace("OnTouchPress"), onEnd = touchTrace("OnTouchEnd");
  const auto onKeyDown = keyTrace("OnKeyDownEvent"), onKeyPress = keyTrace("OnKeyPressEvent"),
             onKeyUp = keyTrace("OnKeyUpEvent");
  // One list serves both adding and removing, so the two cannot drift apart; the callbacks are
  // named above so that both get the same ones.
  auto subscribe = [&](bool on) {
    auto touch = [on](Event<TouchExPtr>& e, const Callback<TouchExPtr>& cb) { on ? e.Add(cb) : e.Remove(cb); };
    auto key = [on](const auto& event, const Callback<engine::KeyCode>& cb) {
      on ? Notifications<engine::KeyCode>::AddListener(event, cb) : Notifications<engine::KeyCode>::RemoveListener(event, cb);
    };
    on ? input->OnMouseMove.Add(onMove) : input->OnMouseMove.Remove(onMove);
    touch(input->OnTouchStart, onStart);
    touch(input->OnTouchMove, onTouchMove);
    touch(input->OnTouchPress, onPress);
    touch(input->OnTouchEnd, onEnd);
    key(InputManager::kKeyDownEvent, onKeyDown);
    key(InputManager::kKeyPressEvent, onKeyPress);
    key(InputManager::kKeyUpEvent, onKeyUp);
  };
  subscribe(true);
  // With trace, the touches that reach a collider of the scene: the hook, the
  // object and where the finger is (not counted among the service's events).
  const engine::Connection routed = input->Pointers().Routed().Connect([&](const engine::PointerRoute& r) {
    if (trace)
      out << "frame " << frame << " " << r.hook << " " << r.target->Name() << " "
          << Format("%.1f %.1f", r.pointer->position.x, r.pointer->position.y) << "\n";
  });
  // Uses the outer frame, which the handlers print. The events must be on the device before Step
  // for this frame to see them.
  for (frame = 1; frame <= script->lastFrame; ++frame) {
    ApplyTouchScriptFrame(*script, frame);
    engine::World::Get().Step();
  }

  // The callbacks refer to locals of this function, so none may stay with the service after it
  // returns.
  subscribe(false);
  out << "touch script: " << script->lastFrame << " frames replayed, " << events << " input events\n";
  return 0;
}

}  // namespace Zelvo::In
