#pragma once
// A demonstration's frames printed as what changed: a frame's line names
// only the values that differ from the frame before (every value on the
// first frame) and what happened in it; a frame where nothing did prints
// nothing. Then a short summary.
//
//   frame   12 t=0.400 | Labrador Walk/Mouth Closed | sound dog_step flat
//   summary: 1800 frames, 41 printed (the rest changed nothing); ...

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Zelvo::Demo {

class ChangeLines {
 public:
  explicit ChangeLines(std::ostream& out) : out_(out) {}

  // A value of the frame under its key: printed as "key value" when it
  // differs from the last value under that key. An empty value is a key's
  // "none", printed as "key -" when it follows another value.
  void Value(const std::string& key, std::string value);
  // Something that happened in the frame: always printed.
  void Event(std::string text);
  // Ends the frame: "<head> | part | part" when it has any part.
  void EndFrame(std::string_view head);

  int Frames() const { return frames_; }
  int Printed() const { return printed_; }
  // How many times the value under a key changed after its first (0 for an unknown key).
  int Changes(const std::string& key) const;
  // "summary: N frames, M printed (the rest changed nothing)".
  std::string Summary() const;

 private:
  struct Kept {
    std::string value;
    int changes = -1;  // the first value is no change
  };
  std::ostream& out_;
  std::map<std::string, Kept, std::less<>> last_;
  std::vector<std::string> parts_;
  int frames_ = 0, printed_ = 0;
};

}  // namespace Zelvo::Demo
