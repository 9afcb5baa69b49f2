/*
 * Passes each message at or above the minimum level first to one sink, then to the listeners, all
 * on the logging thread. The sink and the listener list are copied under their mutexes and called
 * after unlocking, so callbacks may log, subscribe or reset. A listener's entry is shared by the
 * list, its LogListener and any copy of the list in use, which keeps it alive while it is being
 * called. Its flag and mutex together let Reset promise that no call follows.
 */
#include "engine/app/log.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace engine {

namespace detail {
struct LogListenerEntry {
  explicit LogListenerEntry(Log::Listener l) : listener(std::move(l)) {}
  Log::Listener listener;
  // Held while the listener is called, so Reset can wait for a call under
  // way on another thread; recursive so the listener may reset itself.
  std::recursive_mutex calling;
  // A copied list may still hold an entry after its Reset, so this flag, not membership of the
  // list, decides whether it is called.
  std::atomic<bool> active{true};
};
}  // namespace detail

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
  // A string_view need not end in a null character, so its length is passed as the precision.
  std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()),
               message.data());
}

struct Listeners {
  std::mutex mutex;
  std::vector<std::shared_ptr<detail::LogListenerEntry>> entries;
  // Mirrors entries.size() and changes only under the mutex; it lets Emit skip the lock when
  // nobody listens.
  std::atomic<std::size_t> count{0};
};

Listeners& TheListeners() {
  static Listeners* listeners = new Listeners;  // never destroyed: logging may outlive statics
  return *listeners;
}

// Set while this thread calls listeners: what they log reaches the sink only.
thread_local bool t_notifying = false;

// The caller's own reference keeps the entry alive past the erase, so the listener's captures are
// not destroyed while the list is locked. An entry that is not in the list is ignored.
void Remove(const std::shared_ptr<detail::LogListenerEntry>& entry) {
  Listeners& all = TheListeners();
  std::lock_guard lock(all.mutex);
  for (auto it = all.entries.begin(); it != all.entries.end(); ++it) {
    if (*it == entry) {
      all.entries.erase(it);
      all.count = all.entries.size();
      return;
    }
  }
}

// The calling frames, without the log's own and without folders.
std::string StackTrace() {
  // More frames are taken than kept, to leave room for the log's own frames that are skipped
  // below.
  constexpr int kFrames = 16;
  constexpr int kKept = 8;
  void* frames[kFrames];
  const int n = ::backtrace(frames, kFrames);
  char** symbols = ::backtrace_symbols(frames, n);
  if (!symbols) return {};
  std::string trace;
  int kept = 0;
  for (int i = 0; i < n && kept < kKept; ++i) {
    std::string_view line(symbols[i]);
    // "path(function+offset) [address]": the engine's log frames are skipped.
    if (line.find("3Log") != std::string_view::npos && line.find("engine") != std::string_view::npos) continue;
    if (line.find("StackTrace") != std::string_view::npos) continue;
    const std::size_t bracket = line.rfind(" [");
    if (bracket != std::string_view::npos) line = line.substr(0, bracket);
    const std::size_t open = line.find('(');
    // The slash is sought only before the parenthesis: "/opt/game/app(run+0x1f) [0x4011f0]" has
    // lost its address by now and becomes "app(run+0x1f)".
    const std::size_t slash = line.substr(0, open).rfind('/');
    if (slash != std::string_view::npos) line = line.substr(slash + 1);
    if (!trace.empty()) trace += '\n';
    trace += line;
    ++kept;
  }
  // The strings share one block, so a single free releases them; the trace already holds copies.
  std::free(symbols);
  return trace;
}

void WriteSink(LogLevel level, std::string_view message) {
  // Copy the sink under the lock so a sink swap on another thread is safe,
  // and call it outside the lock so a sink may log again.
  Log::Sink sink;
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

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

const char* LogKindName(LogKind kind) {
  switch (kind) {
    case LogKind::Log: return "log";
    case LogKind::Warning: return "warning";
    case LogKind::Error: return "error";
    case LogKind::Assert: return "assert";
    case LogKind::Exception: return "exception";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message, LogPrivacy privacy) {
  const LogKind kind = level == LogLevel::Info      ? LogKind::Log
                       : level == LogLevel::Warning ? LogKind::Warning
                                                    : LogKind::Error;
  Emit(level, kind, message, privacy);
}

void Log::Assert(std::string_view message) { Emit(LogLevel::Error, LogKind::Assert, message, LogPrivacy::Shareable); }

void Log::Exception(std::string_view message) {
  Emit(LogLevel::Error, LogKind::Exception, message, LogPrivacy::Shareable);
}

void Log::Emit(LogLevel level, LogKind kind, std::string_view message, LogPrivacy privacy) {
  // Relies on the enumerators' order, Info 0, Warning 1, Error 2: with the minimum at Warning, an
  // Info line stops here, before sink and listeners alike.
  if (static_cast<int>(level) < g_minimum.load(std::memory_order_relaxed)) return;
  WriteSink(level, message);
  Listeners& all = TheListeners();
  // Tested after the sink is written, so a line logged by a listener is still printed but cannot
  // start another round of calls.
  if (t_notifying || all.count.load(std::memory_order_acquire) == 0) return;
  std::vector<std::shared_ptr<detail::LogListenerEntry>> entries;
  {
    std::lock_guard lock(all.mutex);
    // A listener added during this round first hears the next message.
    entries = all.entries;
  }
  if (entries.empty()) return;
  const bool traced = kind == LogKind::Error || kind == LogKind::Assert || kind == LogKind::Exception;
  // The notice only views this string, so it has to live until the last listener returns.
  const std::string trace = traced ? StackTrace() : std::string();
  const LogMessage notice{message, kind, trace, privacy};
  t_notifying = true;
  for (const auto& entry : entries) {
    // Lock first, then test the flag: tested the other way round, a Reset could return between the
    // test and the call. The lock also keeps one listener from running on two threads at once.
    std::lock_guard call(entry->calling);
    if (!entry->active.load(std::memory_order_acquire)) continue;
    // An exception must not escape, or the remaining listeners would be skipped and t_notifying
    // would stay set, silencing this thread's later notices. The report goes straight to the sink,
    // whatever the minimum level.
    try {
      entry->listener(notice);
    } catch (const std::exception& e) {
      WriteSink(LogLevel::Error, std::string("Log listener threw: ") + e.what());
    } catch (...) {
      WriteSink(LogLevel::Error, "Log listener threw");
    }
  }
  t_notifying = false;
}

LogListener Log::Listen(Listener listener) {
  // An empty function would throw when called, so it gets an inactive subscription and no entry.
  if (!listener) return {};
  auto entry = std::make_shared<detail::LogListenerEntry>(std::move(listener));
  Listeners& all = TheListeners();
  std::lock_guard lock(all.mutex);
  all.entries.push_back(entry);
  all.count = all.entries.size();
  return LogListener(std::move(entry));
}

LogListener& LogListener::operator=(LogListener&& other) noexcept {
  if (this != &other) {
    // Without this the old entry would stay in the list, still active, with no handle left to end
    // it.
    Reset();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

void LogListener::Reset() {
  if (!entry_) return;
  // The local reference keeps the entry and its mutex alive through the wait, and the emptied
  // member makes a second Reset do nothing.
  std::shared_ptr<detail::LogListenerEntry> entry = std::move(entry_);
  // Cleared before the wait, so a call that takes the mutex afterwards sees it and skips the
  // listener.
  entry->active.store(false, std::memory_order_release);
  // Waits for a call under way on another thread; on this thread (a
  // listener resetting itself) the lock is already held and passes.
  { std::lock_guard wait(entry->calling); }
  Remove(entry);
}

bool LogListener::Active() const { return entry_ && entry_->active.load(std::memory_order_acquire); }

bool Log::HasSink() {
  std::lock_guard lock(SinkMutex());
  return static_cast<bool>(CurrentSink());
}

Log::Sink Log::SetSink(Sink sink) {
  std::lock_guard lock(SinkMutex());
  // Empty when the default was in use; passing that back to SetSink restores the default.
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

void Log::SetMinimumLevel(LogLevel level) { g_minimum = static_cast<int>(level); }
LogLevel Log::MinimumLevel() { return static_cast<LogLevel>(g_minimum.load(std::memory_order_relaxed)); }

}  // namespace engine
