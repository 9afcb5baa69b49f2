/*
 * Keeps both tables' values as text under lower-case keys and converts that text back to a type on
 * demand. SetVariable ends in Store, which writes the entry and then announces it; GetVariable
 * goes through Find and, for booleans and numbers, one of the parsers, which throw on text that
 * does not fit. Evaluate splits an expression into three words and either sets through the same
 * path or compares stored text by collation.
 */
#include "framework/core/blackboard.h"

#include <unicode/ucol.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <vector>

#include "framework/core/notifications.h"

namespace Zelvo {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, so each byte goes through unsigned
  // char first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Culture-aware ordering of two texts, as the platform's default comparison.
int CompareText(const std::string& a, const std::string& b) {
  UErrorCode status = U_ZERO_ERROR;
  // Opened once, on the first call, and shared by later ones; if opening fails it stays null and
  // each call falls back to byte order.
  static UCollator* collator = ucol_open("", &status);
  if (!collator) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  status = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a.compare(b);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

}  // namespace

bool Blackboard::ParseBool(const std::string& text) {
  std::string t = Lower(Trim(text));
  if (t == "true") return true;
  if (t == "false") return false;
  throw std::invalid_argument("Blackboard: '" + text + "' is not a boolean");
}

long long Blackboard::ParseInteger(const std::string& text, bool isSigned, std::size_t size) {
  std::string t(Trim(text));
  if (t.empty()) throw std::invalid_argument("Blackboard: empty text is not a number");
  // strtoll stops at the first character it cannot use and would read "12ab" as 12, so each
  // character is checked first.
  for (std::size_t i = 0; i < t.size(); ++i) {
    bool sign = i == 0 && (t[i] == '-' || t[i] == '+');
    if (!sign && !std::isdigit(static_cast<unsigned char>(t[i])))
      throw std::invalid_argument("Blackboard: '" + text + "' is not a whole number");
  }
  errno = 0;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  const int bits = static_cast<int>(size * 8);
  // One signed byte gives -128 to 127, one unsigned byte 0 to 255; 64 bits are handled apart
  // because the shifts would overflow long long.
  long long lo = isSigned ? (bits >= 64 ? std::numeric_limits<long long>::min() : -(1LL << (bits - 1))) : 0;
  long long hi = bits >= 64 ? std::numeric_limits<long long>::max()
                            : (isSigned ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1);
  // On overflow strtoll returns the nearest long long limit, which can pass the 64-bit bounds, so
  // errno has to be tested too.
  if (errno == ERANGE || v < lo || v > hi)
    throw std::out_of_range("Blackboard: '" + text + "' is out of range");
  return v;
}

double Blackboard::ParseDouble(const std::string& text) {
  std::string t(Trim(text));
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // strtod must consume the whole text: "1.5x" leaves end at the x. Empty text needs its own test
  // because end then equals the text's end.
  if (t.empty() || end != t.c_str() + t.size())
    throw std::invalid_argument("Blackboard: '" + text + "' is not a number");
  return v;
}

void Blackboard::Store(std::string_view key, std::string text, const std::any& value,
                       bool persistent) {
  auto& table = persistent ? persistentVariables : volatileVariables;
  _auxKey = Lower(key);
  table.insert_or_assign(_auxKey, std::move(text));
  // Copy the key: a handler may set another variable and change _auxKey.
  const std::string announced = _auxKey;
  // The table is already updated, so a handler that reads the key sees the new value.
  Notifications<std::string, std::any>::Invoke(kSetVariableEvent, announced, value);
}

// The pointer refers into the table and is valid until that entry is removed or the table cleared.
const std::string* Blackboard::Find(std::string_view key, bool persistent) const {
  const auto& table = persistent ? persistentVariables : volatileVariables;
  auto it = table.find(Lower(key));
  return it == table.end() ? nullptr : &it->second;
}

bool Blackboard::RemoveVariable(std::string_view key, bool persistent) {
  auto& table = persistent ? persistentVariables : volatileVariables;
  const std::string lower = Lower(key);
  auto it = table.find(lower);
  if (it == table.end()) return false;
  table.erase(it);
  // The entry is gone before handlers run; a missing key returns earlier and announces nothing.
  Notifications<std::string>::Invoke(kRemoveVariableEvent, lower);
  return true;
}

bool Blackboard::Evaluate(std::string_view expression) {
  // Lowering the whole expression lowers the operand too: "Name = Bob" stores "bob".
  const std::string lower = Lower(expression);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && lower[i] == ' ') ++i;
    std::size_t start = i;
    while (i < lower.size() && lower[i] != ' ') ++i;
    if (i > start) words.push_back(lower.substr(start, i - start));
  }
  if (words.size() != 3) return false;
  const std::string& name = words[0];
  const std::string& op = words[1];
  const std::string& operand = words[2];
  if (op == "=") {
    SetVariable(name, operand, false);
    return true;
  }
  if (op == ":=") {
    SetVariable(name, operand, true);
    return true;
  }
  auto it = volatileVariables.find(name);
  // A missing name makes every comparison false, != included.
  if (it == volatileVariables.end()) return false;
  const int c = CompareText(it->second, operand);
  if (op == "==") return c == 0;
  if (op == "!=") return c != 0;
  if (op == ">") return c > 0;
  if (op == "<") return c < 0;
  if (op == ">=") return c >= 0;
  if (op == "<=") return c <= 0;
  return false;
}

void Blackboard::Print(std::string& out) const {
  auto section = [&out](const char* title, const auto& table) {
    if (table.empty()) return;
    out += title;
    out += '\n';
    for (const auto& [key, value] : table) out += "  " + key + " = " + value + '\n';
  };
  section("Volatile:", volatileVariables);
  section("Persistent:", persistentVariables);
}

}  // namespace Zelvo
