#pragma once
// Base of every engine object (scene objects and components) and the
// generation-checked handles that tell whether an object still lives.

#include <cstdint>
#include <string>
#include <typeinfo>

namespace engine {

// Names one object slot in one of its lives. A handle to a destroyed object
// carries a stale generation and resolves to nothing.
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 means "no object"

  constexpr explicit operator bool() const { return generation != 0; }
  constexpr bool operator==(const ObjectId&) const = default;
};

class Object;

namespace detail {
struct ObjectSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};
// The slot table of the objects' registry (engine/object.cpp), read by the
// liveness checks inline since every handle's use makes one.
inline const ObjectSlot* liveSlots = nullptr;
inline std::uint32_t liveSlotCount = 0;
}  // namespace detail

// The unqualified class name of a type ("Button").
std::string ClassNameOf(const std::type_info& type);

class Object {
 public:
  Object();
  explicit Object(std::string name);
  // A copy is a new object with the same name (used when instantiating).
  Object(const Object& other);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  ObjectId Id() const { return id_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Destroy has been requested; the object still lives until it is carried out.
  bool IsDestroyRequested() const { return destroyRequested_; }

  static bool IsAlive(ObjectId id) { return Resolve(id) != nullptr; }
  static Object* Resolve(ObjectId id) {
    if (id.index == 0 || id.index >= detail::liveSlotCount) return nullptr;
    const detail::ObjectSlot& s = detail::liveSlots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
  }
  // Whether the object behind the pointer still lives; false for nullptr.
  static bool IsAlive(const Object* object) { return object && IsAlive(object->id_); }

 protected:
  void MarkDestroyRequested() { destroyRequested_ = true; }

 private:
  friend class World;
  // Its handle goes stale now, while the world still holds its memory.
  void Retire();
  ObjectId id_;
  std::string name_;
  bool destroyRequested_ = false;
};

// A weak, liveness-checked reference: compares equal to nullptr once its
// object has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : id_(object ? object->Id() : ObjectId{}), ptr_(object) {}

  T* Get() const { return ptr_ && Object::IsAlive(id_) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* o) const { return Get() == o; }
  ObjectId Id() const { return id_; }
  void Reset() { *this = Ref(); }

 private:
  ObjectId id_;
  T* ptr_ = nullptr;
};

}  // namespace engine
