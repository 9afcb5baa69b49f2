#pragma once
// ENet's process-wide start, once for every host of the process.

namespace server {

// False (logged) when the library could not start.
bool StartENet();

}  // namespace server
