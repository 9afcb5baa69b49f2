#pragma once
// A backend clock that stands where it is set until it is moved: the fixed
// day of a demonstration's backend in this process (its Options::backend.clock),
// for the areas above that may not reach the backend's own headers.

#include "server/server_clock.h"

namespace Net {

using FixedBackendClock = server::ManualClock;

}  // namespace Net
