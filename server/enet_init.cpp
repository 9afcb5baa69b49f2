/*
 * Starts ENet once under call_once, registers its shutdown at exit only if that worked, and gives
 * later callers the first result.
 */
#include "server/enet_init.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

#include "server/server_log.h"

namespace server {

bool StartENet() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok)
      std::atexit(enet_deinitialize);
    else
      Log::Error("ENet did not start");
  });
  return ok;
}

}  // namespace server
