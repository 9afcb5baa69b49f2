/*
 * Hands each log line to the installed sink, or to standard error when none is set; one mutex
 * guards the sink while it is copied or replaced.
 */
#include "server/server_log.h"

#include <cstdio>

namespace server {

namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  // The sink is copied under the lock but called outside it, so a sink that itself logs or calls
  // SetSink does not deadlock.
  Sink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  if (sink)
    sink(level, message);
  else
    std::fprintf(stderr, "[backend %s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

}  // namespace server
