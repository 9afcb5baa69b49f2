/*
 * Hands out a slot index and a generation to each object as it is constructed, and raises the
 * slot's generation when the object is destroyed or retired. Handles kept elsewhere then stop
 * matching the slot and need no notice. Freed indices are used again, last freed first.
 */
#include "engine/objects/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

namespace {

using Slot = detail::ObjectSlot;

// Main thread only, like every engine call.
struct Registry {
  std::vector<Slot> slots{Slot{}};  // index 0 is never handed out
  std::vector<std::uint32_t> free;

  ObjectId Add(Object* o) {
    std::uint32_t index;
    if (!free.empty()) {
      index = free.back();
      free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots.size());
      slots.push_back({});
      // push_back may move the array, so the pointer the inline checks read must be refreshed
      // here.
      detail::liveSlots = slots.data();
      detail::liveSlotCount = static_cast<std::uint32_t>(slots.size());
    }
    slots[index].object = o;
    return {index, slots[index].generation};
  }

  void Remove(ObjectId id) {
    if (id.index == 0 || id.index >= slots.size()) return;
    Slot& s = slots[id.index];
    // Retire and later the destructor both pass the same id; the second call stops here, so the
    // index enters free once.
    if (s.generation != id.generation) return;
    s.object = nullptr;
    // After 4294967295 the count wraps to 0, which means "no object", so it skips to 1.
    if (++s.generation == 0) s.generation = 1;
    free.push_back(id.index);
  }
};

Registry& TheRegistry() {
  static Registry* r = new Registry();  // never destroyed: objects may die during exit
  return *r;
}

}  // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

Object::Object() : id_(TheRegistry().Add(this)) {}
Object::Object(std::string name) : id_(TheRegistry().Add(this)), name_(std::move(name)) {}
Object::Object(const Object& other) : id_(TheRegistry().Add(this)), name_(other.name_) {}
Object::~Object() { TheRegistry().Remove(id_); }

void Object::Retire() { TheRegistry().Remove(id_); }

}  // namespace engine
