#pragma once
// What the demonstrations' tests look for in a printout: lines in an order.

#include <initializer_list>
#include <string>
#include <string_view>

namespace TutorialTesting {

// The lines in this order, others between them allowed; the first missing
// one, or empty when all are there.
inline std::string MissingInOrder(const std::string& out, std::initializer_list<std::string_view> lines) {
  std::size_t at = 0;
  for (std::string_view line : lines) {
    const std::size_t found = out.find(line, at);
    if (found == std::string::npos) return std::string(line);
    at = found + line.size();
  }
  return {};
}

}  // namespace TutorialTesting
