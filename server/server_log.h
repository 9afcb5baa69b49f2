#pragma once
// The backend's own log. The backend depends on nothing of the game, so it
// writes through this sink; whoever runs it decides where the lines go (the
// game forwards them to its log, a server would to its own). Without a sink
// lines go to standard error.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);
  // Replaces the sink and returns the previous one; an empty sink restores standard error.
  static Sink SetSink(Sink sink);
};

}  // namespace server
