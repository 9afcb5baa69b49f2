/*
 * Undo steps are stacked under the address of the field they restore: Holds lets only a field's
 * first change add one, and Restore runs them from last to first.
 */
#include "game/foundation/service_fields.h"

#include <algorithm>
#include <utility>

#include "game/foundation/backend_clock.h"

namespace Comp {

namespace {
// Stands for the backend clock among the fields, which it is not.
constexpr char kClock = 0;
}  // namespace

ServiceFields::ServiceFields(ServiceFields&& other) noexcept : undo_(std::exchange(other.undo_, {})) {}

ServiceFields& ServiceFields::operator=(ServiceFields&& other) noexcept {
  if (this != &other) {
    // This scope's own steps must run before they are replaced, or its fields would never go back.
    Restore();
    undo_ = std::exchange(other.undo_, {});
  }
  return *this;
}

ServiceFields& ServiceFields::BackendClock(const Data::BackendClock* clock) {
  if (!Holds(&kClock)) undo_.push_back({&kClock, [] { Data::UseBackendClock(nullptr); }});
  Data::UseBackendClock(clock);
  return *this;
}

void ServiceFields::Restore() {
  // Emptied first, so a second Restore finds nothing to do.
  auto undo = std::exchange(undo_, {});
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) it->restore();
}

bool ServiceFields::Holds(const void* field) const {
  return std::any_of(undo_.begin(), undo_.end(), [field](const Undo& u) { return u.field == field; });
}

}  // namespace Comp
