/*
 * Reads the standard library's wall and monotonic clocks and cuts each reading to whole
 * milliseconds since that clock's own epoch.
 */
#include "server/server_clock.h"

#include <chrono>

namespace server {

std::int64_t SystemClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SteadyClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace server
