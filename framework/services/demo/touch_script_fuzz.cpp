// Fuzz target: a touch script either is refused with a reason or reads to
// events on frames from 1 (an "end" before some of them leaves those out of
// the replay), whatever the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/services/demo/touch_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto script = Zelvo::In::ParseTouchScript({reinterpret_cast<const char*>(data), size}, error);
  if (!script) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (script->lastFrame < 0) std::abort();
  for (const auto& [frame, events] : script->frames)
    if (frame < 1 || events.empty()) std::abort();
  return 0;
}
