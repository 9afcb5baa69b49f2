#pragma once
// The text form of a service parameter, when it holds text.

#include <any>
#include <optional>
#include <string>
#include <string_view>

namespace Zelvo {

inline std::optional<std::string> ParameterText(const std::any& a) {
  if (auto* s = std::any_cast<std::string>(&a)) return *s;
  if (auto* v = std::any_cast<std::string_view>(&a)) return std::string(*v);
  if (auto* c = std::any_cast<const char*>(&a); c && *c) return std::string(*c);
  return std::nullopt;
}

}  // namespace Zelvo
