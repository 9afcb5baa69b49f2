#pragma once
// What tests read of the backend's log.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/server_log.h"

namespace server {

// Captures every line while it lives, from any thread; restores the
// previous sink after.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Contains(LogLevel level, std::string_view text) const;
  std::size_t Count(LogLevel level) const;

 private:
  struct Line {
    LogLevel level;
    std::string text;
  };
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  Log::Sink previous_;
};

}  // namespace server
