#include "framework/core/serialization/base64.h"

#include <array>

namespace Zelvo::Serialization {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kSkip = 0xFE;
constexpr std::uint8_t kBad = 0xFF;
constexpr std::uint8_t kPad = 0xFD;

constexpr std::array<std::uint8_t, 256> MakeTable() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  t[' '] = t['\t'] = t['\n'] = t['\r'] = kSkip;
  t['='] = kPad;
  return t;
}
constexpr auto kTable = MakeTable();
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> in) {
  std::string out;
  out.resize((in.size() + 2) / 3 * 4);
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (std::size_t rest = in.size() - i) {
    std::uint32_t v = std::uint32_t{in[i]} << 16;
    if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  // White space only shortens the output, so this bounds it.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::uint8_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Whole groups of plain alphabet characters, the common case.
  while (i + 4 <= n) {
    std::uint8_t a = kTable[p[i]], b = kTable[p[i + 1]], c = kTable[p[i + 2]], d = kTable[p[i + 3]];
    if ((a | b | c | d) & 0xC0) break;
    std::uint32_t v = (std::uint32_t{a} << 18) | (std::uint32_t{b} << 12) | (std::uint32_t{c} << 6) | d;
    o[0] = static_cast<std::uint8_t>(v >> 16);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v);
    o += 3;
    i += 4;
  }
  // The rest one character at a time: white space, padding, errors.
  std::uint32_t group = 0;
  int filled = 0;   // sextets in the current group
  int padding = 0;  // "=" seen; only more "=" and white space may follow
  for (; i < n; ++i) {
    std::uint8_t v = kTable[p[i]];
    if (v == kSkip) continue;
    if (v == kBad) return std::nullopt;
    if (v == kPad) {
      // "=" stands only in the last two places of the last group.
      if (filled + padding < 2) return std::nullopt;
      ++padding;
      if (filled + padding == 4) {
        if (filled == 2) *o++ = static_cast<std::uint8_t>(group >> 4);
        if (filled == 3) {
          *o++ = static_cast<std::uint8_t>(group >> 10);
          *o++ = static_cast<std::uint8_t>(group >> 2);
        }
        filled = 0;
        group = 0;
      }
      continue;
    }
    if (padding) return std::nullopt;
    group = (group << 6) | v;
    if (++filled == 4) {
      o[0] = static_cast<std::uint8_t>(group >> 16);
      o[1] = static_cast<std::uint8_t>(group >> 8);
      o[2] = static_cast<std::uint8_t>(group);
      o += 3;
      filled = 0;
      group = 0;
    }
  }
  if (filled != 0) return std::nullopt;  // not whole groups
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace Zelvo::Serialization
