#pragma once
// Display form of one line of Arabic text for labels that cannot shape or
// reorder it themselves: letters in their joined presentation forms, the
// line in visual (left-to-right) order.

#include <string>
#include <string_view>

namespace Zelvo::I18n {

struct ArabicText {
  // A line that cannot be shaped is returned as it is (logged).
  static std::string Shape(std::string_view line);
};

}  // namespace Zelvo::I18n
