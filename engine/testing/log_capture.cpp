/*
 * Redirects the engine log into a list while a LogCapture lives, and searches that list.
 */
#include "engine/testing/log_capture.h"

#include <utility>

namespace engine {

LogCapture::LogCapture() {
  // The sink keeps a pointer to this object, so the destructor must put the previous sink back
  // before lines_ is destroyed.
  previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const auto& l : lines_)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace engine
