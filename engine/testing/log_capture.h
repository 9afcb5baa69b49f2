#pragma once
// What tests read of the engine log.

#include <string>
#include <string_view>
#include <vector>

#include "engine/app/log.h"

namespace engine {

// Captures every log line while it lives; restores the previous sink after.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const { return lines_; }
  // Whether any line at the given level contains the text.
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  std::size_t Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  Log::Sink previous_;
};

}  // namespace engine
