/*
 * Swaps a recording sink into the shared log and answers queries over the recorded lines;
 * overlapping captures must end in reverse order, since each puts back the sink it found.
 */
#include "server/testing/log_capture.h"

#include <utility>

namespace server {

LogCapture::LogCapture() {
  previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    // Copies the text, since a view does not own its characters.
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : lines_)
    if (line.level == level && line.text.find(text) != std::string::npos) return true;
  return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& line : lines_) n += line.level == level;
  return n;
}

}  // namespace server
