#pragma once
// The engine log: messages meant to be seen, at three levels. Tests swap the
// sink to capture what was written.
//
// Beside the sink, listeners hear every message that passes the minimum
// level (Log::Listen): its text, its kind and a short stack trace. A line
// marked LogPrivacy::Private (other players' data, secrets) reaches the
// sink like any other; listeners see the mark, and those that send lines
// off the device drop such lines.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

// What listeners are told a message was. Asserts and exceptions reach the
// sink as errors.
enum class LogKind { Log, Warning, Error, Assert, Exception };

const char* LogKindName(LogKind kind);

// Private: the line names other players (names, ids, countries, ratings) or
// holds a secret (password, code, token); it must never leave the device.
enum class LogPrivacy { Shareable, Private };

// One logged message as listeners hear it; the views live for the call.
struct LogMessage {
  std::string_view text;
  LogKind kind = LogKind::Log;
  // Errors, asserts and exceptions: the logging call's frames, innermost
  // first, one "module(function+offset)" a line (a few frames, best effort:
  // names only where the executable exports them). Empty for logs and warnings.
  std::string_view stackTrace;
  LogPrivacy privacy = LogPrivacy::Shareable;
};

namespace detail {
struct LogListenerEntry;
}

// A subscription to the log's notice. It ends when reset or destroyed; once
// Reset returns no call reaches the listener, on any thread (a call under
// way on another thread is waited for). A listener may reset its own
// subscription, or any other, while it is called.
class LogListener {
 public:
  LogListener() = default;
  ~LogListener() { Reset(); }
  LogListener(LogListener&& other) noexcept = default;
  LogListener& operator=(LogListener&& other) noexcept;
  LogListener(const LogListener&) = delete;
  LogListener& operator=(const LogListener&) = delete;

  void Reset();
  bool Active() const;

 private:
  friend class Log;
  explicit LogListener(std::shared_ptr<detail::LogListenerEntry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<detail::LogListenerEntry> entry_;
};

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  using Listener = std::function<void(const LogMessage&)>;

  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message) { Write(level, message, LogPrivacy::Shareable); }
  static void Write(LogLevel level, std::string_view message, LogPrivacy privacy);
  // Lines marked private (see LogPrivacy).
  static void PrivateInfo(std::string_view message) { Write(LogLevel::Info, message, LogPrivacy::Private); }
  static void PrivateWarning(std::string_view message) { Write(LogLevel::Warning, message, LogPrivacy::Private); }
  static void PrivateError(std::string_view message) { Write(LogLevel::Error, message, LogPrivacy::Private); }
  // A broken expectation, and an exception caught and reported: errors to
  // the sink, their own kinds to listeners.
  static void Assert(std::string_view message);
  static void Exception(std::string_view message);

  // Replaces the sink; returns the previous one. An empty sink restores the
  // default, which prints to standard error.
  static Sink SetSink(Sink sink);
  // Whether a sink other than the default is set.
  static bool HasSink();
  // Messages below this level are dropped before they reach the sink.
  static void SetMinimumLevel(LogLevel level);
  static LogLevel MinimumLevel();

  // Subscribes a listener to every message from now on, called on the
  // thread that logs, after the sink. What a listener logs itself goes to
  // the sink only: no listener hears it.
  [[nodiscard]] static LogListener Listen(Listener listener);

 private:
  static void Emit(LogLevel level, LogKind kind, std::string_view message, LogPrivacy privacy);
};

}  // namespace engine
