#include "framework/core/serialization/base64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLORP_BASE64_SSSE3 1
#endif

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

// Two output characters per 12 bits of input: half the lookups.
constexpr std::array<std::array<char, 2>, 4096> MakePairs() {
  std::array<std::array<char, 2>, 4096> t{};
  for (int i = 0; i < 4096; ++i) t[static_cast<std::size_t>(i)] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
  return t;
}
constexpr auto kPairs = MakePairs();

// The four sextets of a group, each already in its place in the 24 bits;
// a character outside the alphabet sets the top bit.
constexpr std::uint32_t kNotAlphabet = 0x80000000u;
constexpr std::array<std::array<std::uint32_t, 256>, 4> MakeShifted() {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  for (int place = 0; place < 4; ++place) {
    for (int c = 0; c < 256; ++c) {
      const std::uint8_t v = kTable[static_cast<std::size_t>(c)];
      t[static_cast<std::size_t>(place)][static_cast<std::size_t>(c)] =
          v < 64 ? std::uint32_t{v} << (18 - 6 * place) : kNotAlphabet;
    }
  }
  return t;
}
constexpr auto kShifted = MakeShifted();

#ifdef GLORP_BASE64_SSSE3
// Sixteen characters from twelve bytes at a time (W. Mula's method): the
// bytes spread to four sextets per 32 bits, then each sextet moved to its
// character by one table lookup of its range. Needs 16 readable bytes.
__attribute__((target("ssse3"))) std::size_t EncodeBlocks(const std::uint8_t* in, std::size_t size, char* out) {
  std::size_t done = 0;
  const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i shiftLut = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  for (; done + 16 <= size; done += 12, out += 16) {
    __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)), spread);
    const __m128i hi = _mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
    const __m128i lo = _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
    const __m128i sextets = _mm_or_si128(hi, lo);
    // 0..25 -> 13, 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12.
    __m128i range = _mm_subs_epu8(sextets, _mm_set1_epi8(51));
    range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), sextets), _mm_set1_epi8(13)));
    const __m128i chars = _mm_add_epi8(_mm_shuffle_epi8(shiftLut, range), sextets);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
  }
  return done;
}

// Twelve bytes from sixteen characters at a time; stops at the first block
// holding anything but the 64 characters (white space, padding, errors),
// which the plain loop then reads. Writes 16 bytes per block.
__attribute__((target("ssse3"))) std::size_t DecodeBlocks(const unsigned char* in, std::size_t size,
                                                         std::uint8_t* out) {
  std::size_t done = 0;
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  for (; done + 16 <= size; done += 16, out += 12) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
    auto within = [&](char first, char last) {
      return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(static_cast<char>(first - 1))),
                           _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(last + 1)), c));
    };
    const __m128i upper = within('A', 'Z'), lower = within('a', 'z'), digit = within('0', '9');
    const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+')), slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
    const __m128i known = _mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, _mm_or_si128(plus, slash)));
    if (_mm_movemask_epi8(known) != 0xFFFF) break;
    __m128i shift = _mm_and_si128(upper, _mm_set1_epi8(-65));
    shift = _mm_or_si128(shift, _mm_and_si128(lower, _mm_set1_epi8(-71)));
    shift = _mm_or_si128(shift, _mm_and_si128(digit, _mm_set1_epi8(4)));
    shift = _mm_or_si128(shift, _mm_and_si128(plus, _mm_set1_epi8(19)));
    shift = _mm_or_si128(shift, _mm_and_si128(slash, _mm_set1_epi8(16)));
    const __m128i sextets = _mm_add_epi8(c, shift);
    // Four sextets to 24 bits per 32, then the three bytes of each in order.
    const __m128i pairs = _mm_maddubs_epi16(sextets, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(groups, pack));
  }
  return done;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> in) {
  std::string out;
  out.resize((in.size() + 2) / 3 * 4);
  char* o = out.data();
  const std::uint8_t* p = in.data();
#ifdef GLORP_BASE64_SSSE3
  if (HasSsse3()) {
    const std::size_t done = EncodeBlocks(p, in.size(), o);
    p += done;
    o += done / 3 * 4;
  }
#endif
  const std::uint8_t* const whole = in.data() + in.size() / 3 * 3;
  for (; p != whole; p += 3, o += 4) {
    const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    std::memcpy(o, kPairs[v >> 12].data(), 2);
    std::memcpy(o + 2, kPairs[v & 0xFFF].data(), 2);
  }
  if (std::size_t rest = in.size() - static_cast<std::size_t>(whole - in.data())) {
    std::uint32_t v = std::uint32_t{p[0]} << 16;
    if (rest == 2) v |= std::uint32_t{p[1]} << 8;
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  // White space only shortens the output, so this bounds it; the blocks
  // write up to 4 bytes past their last one.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 16);
  std::uint8_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
#ifdef GLORP_BASE64_SSSE3
  if (HasSsse3()) {
    i = DecodeBlocks(p, n, o);
    o += i / 4 * 3;
  }
#endif
  // Whole groups of plain alphabet characters, the common case.
  for (; i + 4 <= n; i += 4, o += 3) {
    const std::uint32_t v = kShifted[0][p[i]] | kShifted[1][p[i + 1]] | kShifted[2][p[i + 2]] | kShifted[3][p[i + 3]];
    if (v & kNotAlphabet) break;
    o[0] = static_cast<std::uint8_t>(v >> 16);
    o[1] = static_cast<std::uint8_t>(v >> 8);
    o[2] = static_cast<std::uint8_t>(v);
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
