#pragma once
// A bus event declared once, with the payload it carries. Raising and
// listening take the declaration, so the bus checks every site's payload
// types against it at compile time: a site whose types differ does not
// compile, where a name given as text would silently reach another channel.
//
//   inline constexpr BusEvent<"OnNetClockSync", int, std::int64_t> OnNetClockSync{};
//   Zelvo::Raise(OnNetClockSync, sender, ms);
//   Notifications<int, std::int64_t>::Invoke(OnNetClockSync, sender, ms);  // the same
//
// A name that travels with more than one payload has one channel per payload
// (its forms), declared together. Zelvo::Raise takes the one form its values
// convert to, Zelvo::Connect the one its handler can take; Notifications<...>
// names the form itself:
//
//   inline constexpr BusEventForms<"RefreshBonesHUD", Payload<int>, Payload<int, engine::Vector3>>
//       RefreshBonesHUD{};

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "framework/core/event_name.h"

namespace Zelvo {

// One payload signature, as a type.
template <class... Args>
struct Payload {};

template <class T>
inline constexpr bool kIsPayload = false;
template <class... Args>
inline constexpr bool kIsPayload<Payload<Args...>> = true;

// A name with its one payload.
template <FixedText Text, class... Args>
struct BusEvent : EventName<Text> {
  using Forms = Payload<Payload<Args...>>;
  template <class... Other>
  static constexpr bool kCarries = std::is_same_v<Payload<Other...>, Payload<Args...>>;
};

// A name with several payloads, each its own channel.
template <FixedText Text, class... Forms_>
struct BusEventForms : EventName<Text> {
  static_assert(sizeof...(Forms_) >= 2 && (kIsPayload<Forms_> && ...), "list each form as Payload<...>");
  using Forms = Payload<Forms_...>;
  template <class... Other>
  static constexpr bool kCarries = (std::is_same_v<Payload<Other...>, Forms_> || ...);

 private:
  template <class Form>
  static constexpr std::size_t kCount = ((std::is_same_v<Form, Forms_> ? 1 : 0) + ...);
  static_assert(((kCount<Forms_> == 1) && ...), "a form is listed twice");
};

// Anything the bus can key at compile time: a bare name or a declared event.
template <class E>
concept CompileTimeName = requires {
  { E::key } -> std::convertible_to<std::uint64_t>;
  { E::text } -> std::convertible_to<std::string_view>;
};

// A declared event that carries exactly this payload.
template <class E, class... Args>
concept Carries = CompileTimeName<E> && requires { requires E::template kCarries<Args...>; };

// A compile-time name used with a payload it was not declared with (or a
// bare name, declared with none): the bus's overloads for it are deleted.
template <class E, class... Args>
concept NotDeclaredWith = CompileTimeName<E> && !Carries<E, Args...>;

}  // namespace Zelvo
