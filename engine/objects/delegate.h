#pragma once
// Comparable callables: a method bound to a target object, a free function,
// or a lambda. Two delegates built from the same method of the same object
// are equal, which is how listeners are found and removed. No heap use for
// methods and free functions.
//
//   auto d = Delegate<int>::Bind<&Hud::OnScore>(this);
//   Delegate<bool> done([](bool ok) { ... });            // equals only its copies
//   Delegate<bool> owned(this, [this](bool ok) { ... });  // bound to this object
//   Delegate<> named = Delegate<>::Named(this, "Retry", [this] { ... });
//
// The lifetime rule: a delegate bound to an engine object (a method of it,
// or a lambda given it as owner) is never called once that object has been
// destroyed; calling it then does nothing.

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/objects/object.h"

namespace engine {

// One address per distinct text, for the whole process: names compare by it.
const void* InternName(std::string_view name);

template <class... Args>
class Delegate {
 public:
  Delegate() = default;

  template <auto Method, class T>
  static Delegate Bind(T* target) {
    Delegate d;
    d.target_ = static_cast<const void*>(target);
    d.key_ = &Tag<Method>::id;
    d.thunk_ = [](const void* t, void*, const Args&... args) {
      (static_cast<T*>(const_cast<void*>(t))->*Method)(args...);
    };
    if constexpr (std::is_base_of_v<Object, T>) {
      if (target) d.owner_ = target->Id();
    }
    return d;
  }

  template <auto Function>
  static Delegate Bind() {
    Delegate d;
    d.key_ = &Tag<Function>::id;
    d.thunk_ = [](const void*, void*, const Args&... args) { Function(args...); };
    return d;
  }

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> && std::is_invocable_v<F&, const Args&...>)
  Delegate(F&& f) {  // NOLINT: implicit on purpose, like a plain function
    Store(std::forward<F>(f));
    target_ = state_.get();
    key_ = state_.get();
  }

  template <class F>
    requires std::is_invocable_v<F&, const Args&...>
  Delegate(const Object* owner, F&& f) : Delegate(std::forward<F>(f)) {
    if (owner) owner_ = owner->Id();
  }

  // A lambda named by its owner and a name: equal to every delegate of the
  // same owner and name, so it can be found and removed by them.
  template <class F>
    requires std::is_invocable_v<F&, const Args&...>
  static Delegate Named(const Object* owner, std::string_view name, F&& f) {
    Delegate d = Named(owner, name);
    d.Store(std::forward<F>(f));
    return d;
  }
  // Only the name, to find or remove the named delegate; calling it does nothing.
  static Delegate Named(const Object* owner, std::string_view name) {
    Delegate d;
    d.target_ = owner;
    d.key_ = InternName(name);
    if (owner) d.owner_ = owner->Id();
    return d;
  }

  void operator()(const Args&... args) const {
    if (thunk_ && IsTargetAlive()) thunk_(target_, state_.get(), args...);
  }

  explicit operator bool() const { return thunk_ != nullptr; }
  bool operator==(const Delegate& o) const { return target_ == o.target_ && key_ == o.key_; }

  // False once the object the delegate is bound to has been destroyed.
  bool IsTargetAlive() const { return !owner_ || Object::IsAlive(owner_); }
  ObjectId Owner() const { return owner_; }

 private:
  template <auto>
  struct Tag {
    static inline const char id = 0;
  };
  using Thunk = void (*)(const void* target, void* state, const Args&...);

  template <class F>
  void Store(F&& f) {
    using Fn = std::decay_t<F>;
    state_ = std::make_shared<Fn>(std::forward<F>(f));
    thunk_ = [](const void*, void* s, const Args&... args) { (*static_cast<Fn*>(s))(args...); };
  }

  const void* target_ = nullptr;
  const void* key_ = nullptr;
  Thunk thunk_ = nullptr;
  std::shared_ptr<void> state_;
  ObjectId owner_;
};

}  // namespace engine
