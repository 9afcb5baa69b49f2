/*
 * Starts ENet under a once-flag; concurrent callers wait for that attempt, and later ones get its
 * stored result, even a failure.
 */
#include "wire/enet_init.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

namespace wire {

bool StartENet(const LogLine& logError) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [&] {
    ok = enet_initialize() == 0;
    if (ok)
      std::atexit(enet_deinitialize);
    else if (logError)
      logError("ENet did not start");
  });
  return ok;
}

}  // namespace wire
