#pragma once
// Small static helpers of the framework: screen-point hit tests, the
// screen-shape test, Unix time, a URL check, an HTTP GET routine and pairs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/objects/game_object.h"
#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/time/routine.h"
#include "framework/core/callback.h"
#include "framework/core/pool_objects.h"

namespace Zelvo {

namespace detail {
template <class T>
struct IsNullable : std::is_pointer<T> {};
template <class T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};

// The platform's 32-bit hash of a value; null counts 0, whole numbers hash
// to themselves.
template <class T>
std::int32_t HashOf(const T& v) {
  if constexpr (IsNullable<T>::value) {
    if (!v) return 0;
    return static_cast<std::int32_t>(std::hash<T>{}(v));
  } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
    return static_cast<std::int32_t>(v);
  } else {
    return static_cast<std::int32_t>(std::hash<T>{}(v));
  }
}

template <class T>
bool IsMissing(const T& v) {
  if constexpr (IsNullable<T>::value) return !v;
  return false;
}
}  // namespace detail

class Utils {
 public:
  template <class T1, class T2>
  class Pair {
   public:
    Pair() = default;
    Pair(T1 first, T2 second) : _x(std::move(first)), _y(std::move(second)) {}

    const T1& first() const { return _x; }
    void set_first(T1 v) { _x = std::move(v); }
    const T2& second() const { return _y; }
    void set_second(T2 v) { _y = std::move(v); }

    template <class U1, class U2>
    bool Equals(const Pair<U1, U2>* other) const {
      if (!other) return false;
      if constexpr (!std::is_same_v<T1, U1> || !std::is_same_v<T2, U2>) {
        return false;
      } else {
        if (static_cast<const void*>(other) == static_cast<const void*>(this)) return true;
        const bool firstMissing = detail::IsMissing(_x), otherFirstMissing = detail::IsMissing(other->_x);
        if (!(firstMissing && otherFirstMissing)) {
          if (firstMissing || !(_x == other->_x)) return false;
        }
        const bool secondMissing = detail::IsMissing(_y), otherSecondMissing = detail::IsMissing(other->_y);
        if (secondMissing && otherSecondMissing) return true;
        if (secondMissing) return false;
        return _y == other->_y;
      }
    }
    bool operator==(const Pair& other) const { return Equals(&other); }

    std::int32_t GetHashCode() const {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(detail::HashOf(_x)) +
                                       static_cast<std::uint32_t>(detail::HashOf(_y)));
    }

   private:
    template <class, class>
    friend class Pair;
    T1 _x{};
    T2 _y{};
  };

  template <class T>
  using PoolObjects = Zelvo::PoolObjects<T>;

  // Whether a ray from the main camera through the screen point hits the
  // object (every layer but the one ray casts ignore).
  static bool IsCameraRayHittingGameObject(engine::Vector3 position, const engine::GameObject* gameobject);
  static bool IsCameraRayHittingGameObject2D(engine::Vector3 position, const engine::GameObject* gameobject);
  // True when the screen is at least as close to 16:9 as to 4:3.
  static bool AspectRatio16_9();
  // Whole seconds since 1970-01-01 UTC; 64-bit, so it goes on past 2038.
  static std::int64_t GetUnixTimestamp();
  // True for an absolute address whose scheme is "http".
  static bool IsURLValid(std::string_view source);
  // GETs url; on success hands the body to received (when given), on error
  // logs "Error: " and the reason.
  static engine::Routine HttpGetByUrl(std::string url, Callback<std::string> received = {});
};

}  // namespace Zelvo

namespace Utilities {

// The second pair class of the framework; the same rules as Zelvo's.
template <class T1, class T2>
using Pair = Zelvo::Utils::Pair<T1, T2>;

class Utils {
 public:
  // The single-bit mask of a named layer; an unknown name gives bit 31.
  static int LayerToInt(std::string_view layer);

  // Copies other's declared state into comp when both are of exactly the
  // same type; returns comp, or nullptr (copying nothing) otherwise.
  template <class T>
  static T* GetCopyOf(T* comp, const engine::Component* other) {
    if (!comp || !other || typeid(*comp) != typeid(*other)) return nullptr;
    CopyDeclaredState(*comp, static_cast<const T&>(*other));
    return comp;
  }

  template <class T>
  static T* AddComponent(engine::GameObject* go, const T* toAdd) {
    return GetCopyOf<T>(go->AddComponent<T>(), toAdd);
  }

 private:
  static void CopyDeclaredState(engine::SphereCollider& to, const engine::SphereCollider& from);
  static void CopyDeclaredState(engine::BoxCollider& to, const engine::BoxCollider& from);
  static void CopyDeclaredState(engine::CircleCollider2D& to, const engine::CircleCollider2D& from);
  static void CopyDeclaredState(engine::BoxCollider2D& to, const engine::BoxCollider2D& from);
};

}  // namespace Utilities
