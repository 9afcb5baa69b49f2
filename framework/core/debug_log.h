#pragma once
// Silent logging hooks: the game passes many messages here and none is
// shown. Tests can install a sink to see them.

#include <functional>
#include <string>
#include <string_view>

namespace Zelvo {

class DebugLog {
 public:
  enum class Kind { Log, Warning, Error };
  using Sink = std::function<void(Kind, std::string_view)>;

  static void Log(std::string_view s) { Emit(Kind::Log, s); }
  // The argument is appended after the format text; nothing is shown anyway.
  static void Log(std::string_view format, std::string_view arg) {
    if (sink_) Emit(Kind::Log, std::string(format) + " " + std::string(arg));
  }
  static void LogError(std::string_view s) { Emit(Kind::Error, s); }
  static void LogWarning(std::string_view s) { Emit(Kind::Warning, s); }

  static void SetSink(Sink sink) { sink_ = std::move(sink); }
  static bool HasSink() { return static_cast<bool>(sink_); }

 private:
  static void Emit(Kind kind, std::string_view s) {
    if (sink_) sink_(kind, s);
  }
  static inline Sink sink_;
};

}  // namespace Zelvo
