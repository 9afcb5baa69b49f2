#pragma once
// "Now" on the backend's clock, as the dog model (feelings, needs, gifts)
// reads it. The model never looks for the backend client: whoever owns the
// clock hands it over (the root does with the backend client it adds), and
// tests hand over their own.

#include "framework/core/date_time.h"

namespace Data {

class BackendClock {
 public:
  virtual ~BackendClock() = default;
  // The backend's time (UTC); 0001-01-01 and counting before its first reading.
  virtual Zelvo::DateTime ServerTimeNow() const = 0;
};

// The clock the dog model reads from now on; nullptr takes it back. A clock
// that is an engine object is not read once that object is destroyed.
void UseBackendClock(const BackendClock* clock);
// Whether a clock has been handed over and not taken back.
bool HasBackendClock();

// Now on the handed clock, or 0001-01-01 (as the client counts before its
// first reading) when there is none.
Zelvo::DateTime BackendTimeNow();

}  // namespace Data
