#pragma once
// Comparable callbacks: a method bound to a target object (or a free
// function, or a lambda). Two callbacks built from the same method of the
// same object are equal, which is how listeners are removed. No heap use
// for methods and free functions.
//
//   auto cb = Callback<int>::Bind<&Hud::OnScore>(this);
//   Callback<bool> done([](bool ok) { ... });           // equals only its copies
//   Callback<bool> owned(this, [this](bool ok) { ... }); // dead once `this` is destroyed

#include <memory>
#include <type_traits>
#include <utility>

#include "engine/object.h"

namespace Zelvo {

template <class... Args>
class Callback {
 public:
  Callback() = default;

  template <auto Method, class T>
  static Callback Bind(T* target) {
    Callback cb;
    cb.target_ = static_cast<void*>(const_cast<std::remove_const_t<T>*>(target));
    cb.key_ = &Tag<Method>::id;
    cb.thunk_ = [](void* t, void*, const Args&... args) {
      (static_cast<T*>(t)->*Method)(args...);
    };
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      if (target) cb.owner_ = target->Id();
    }
    return cb;
  }

  template <auto Function>
  static Callback Bind() {
    Callback cb;
    cb.key_ = &Tag<Function>::id;
    cb.thunk_ = [](void*, void*, const Args&... args) { Function(args...); };
    return cb;
  }

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Callback> && std::is_invocable_v<F&, const Args&...>)
  Callback(F&& f) {  // NOLINT: implicit on purpose, like a delegate
    using Fn = std::decay_t<F>;
    auto state = std::make_shared<Fn>(std::forward<F>(f));
    target_ = state.get();
    key_ = state.get();
    state_ = std::move(state);
    thunk_ = [](void*, void* s, const Args&... args) { (*static_cast<Fn*>(s))(args...); };
  }

  template <class F>
    requires std::is_invocable_v<F&, const Args&...>
  Callback(const engine::Object* owner, F&& f) : Callback(std::forward<F>(f)) {
    if (owner) owner_ = owner->Id();
  }

  void operator()(const Args&... args) const {
    if (thunk_) thunk_(target_, state_.get(), args...);
  }

  explicit operator bool() const { return thunk_ != nullptr; }
  bool operator==(const Callback& o) const { return target_ == o.target_ && key_ == o.key_; }

  // False once the object the callback is bound to has been destroyed.
  bool IsTargetAlive() const { return !owner_ || engine::Object::IsAlive(owner_); }

 private:
  template <auto>
  struct Tag {
    static inline const char id = 0;
  };
  using Thunk = void (*)(void* target, void* state, const Args&...);

  void* target_ = nullptr;
  const void* key_ = nullptr;
  Thunk thunk_ = nullptr;
  std::shared_ptr<void> state_;
  engine::ObjectId owner_;
};

}  // namespace Zelvo
