#pragma once
// The root's service fields (MainGame's statics) and the dog model's backend
// clock, set for as long as a scope lives: what a run, a demonstration or a
// test puts there goes when it ends, the last set first, and each field gets
// back what it held before the scope first set it. The root itself sets its
// fields once, at its start-up, and needs none of this. Net::GameServices
// (game/online) makes the services as well and sets their fields through one
// of these.

#include <functional>
#include <type_traits>
#include <vector>

namespace Data {
class BackendClock;
}

namespace Comp {

class ServiceFields {
 public:
  ServiceFields() = default;
  ~ServiceFields() { Restore(); }
  // A moved-from scope puts nothing back.
  ServiceFields(ServiceFields&& other) noexcept;
  ServiceFields& operator=(ServiceFields&& other) noexcept;
  ServiceFields(const ServiceFields&) = delete;
  ServiceFields& operator=(const ServiceFields&) = delete;

  // Puts the service in one of MainGame's fields (`MainGame::dataManager`,
  // ...); none empties it for the scope.
  template <class T>
  ServiceFields& Set(T*& field, std::type_identity_t<T*> service) {
    if (!Holds(&field)) undo_.push_back({&field, [&field, before = field] { field = before; }});
    field = service;
    return *this;
  }
  // The clock the dog model reads (Data::UseBackendClock); none again at the end.
  ServiceFields& BackendClock(const Data::BackendClock* clock);

  // Every field back now, the last set first; the scope is empty after.
  void Restore();

 private:
  struct Undo {
    const void* field;
    std::function<void()> restore;
  };
  bool Holds(const void* field) const;

  std::vector<Undo> undo_;
};

}  // namespace Comp
