#pragma once
// The engine log: messages meant to be seen, at three levels. Tests swap the
// sink to capture what was written.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);

  // Replaces the sink; returns the previous one. An empty sink restores the
  // default, which prints to standard error.
  static Sink SetSink(Sink sink);
  // Whether a sink other than the default is set.
  static bool HasSink();
  // Messages below this level are dropped before they reach the sink.
  static void SetMinimumLevel(LogLevel level);
  static LogLevel MinimumLevel();
};

}  // namespace engine
