#pragma once
// An event name known at compile time: its text and its bus key (the text's
// hash, worked out by the compiler). Each name is a type of its own, so the
// bus can keep a slot per name and signature and a raise finds its channel
// without hashing or comparing text. It converts to its text wherever a
// name is taken as text, and reaches the same channel as that text does.
// The bus takes a name only with its payload (BusEvent, bus_event.h); a bare
// name is a name the game knows but never raises.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/core/text_hash.h"

namespace Zelvo {

// A string literal as a template argument.
template <std::size_t N>
struct FixedText {
  char chars[N] = {};
  consteval FixedText(const char (&text)[N]) {  // NOLINT: implicit, to take a literal
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view View() const { return {chars, N - 1}; }
};

template <FixedText Text>
struct EventName {
  static constexpr std::string_view text = Text.View();
  static constexpr std::uint64_t key = ConstexprTextHash(text);

  constexpr operator std::string_view() const { return text; }  // NOLINT: a name is its text
  friend constexpr bool operator==(EventName, std::string_view other) { return text == other; }
};

}  // namespace Zelvo
