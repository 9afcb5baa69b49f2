#include "engine/app/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {

namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}

std::atomic<int> g_minimum{static_cast<int>(LogLevel::Info)};

void DefaultSink(LogLevel level, std::string_view message) {
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
               message.data());
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
  if (static_cast<int>(level) < g_minimum.load(std::memory_order_relaxed)) return;
  // Copy the sink under the lock so a sink swap on another thread is safe,
  // and call it outside the lock so a sink may log again.
  Sink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  if (sink) {
    sink(level, message);
  } else {
    DefaultSink(level, message);
  }
}

bool Log::HasSink() {
  std::lock_guard lock(SinkMutex());
  return static_cast<bool>(CurrentSink());
}

Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

void Log::SetMinimumLevel(LogLevel level) { g_minimum = static_cast<int>(level); }
LogLevel Log::MinimumLevel() { return static_cast<LogLevel>(g_minimum.load(std::memory_order_relaxed)); }

}  // namespace engine
