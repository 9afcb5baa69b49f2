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
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int filled = 0;   // sextets in the current group
  int padding = 0;  // "=" seen; only more "=" and white space may follow
  for (unsigned char ch : text) {
    std::uint8_t v = kTable[ch];
    if (v == kSkip) continue;
    if (v == kBad) return std::nullopt;
    if (v == kPad) {
      // "=" stands only in the last two places of the last group.
      if (filled + padding < 2) return std::nullopt;
      ++padding;
      if (filled + padding == 4) {
        if (filled == 2) out.push_back(static_cast<std::uint8_t>(group >> 4));
        if (filled == 3) {
          out.push_back(static_cast<std::uint8_t>(group >> 10));
          out.push_back(static_cast<std::uint8_t>(group >> 2));
        }
        filled = 0;
        group = 0;
      }
      continue;
    }
    if (padding) return std::nullopt;
    group = (group << 6) | v;
    if (++filled == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      filled = 0;
      group = 0;
    }
  }
  if (filled != 0) return std::nullopt;  // not whole groups
  return out;
}

}  // namespace Zelvo::Serialization
