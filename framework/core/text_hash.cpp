#include "framework/core/text_hash.h"

namespace Zelvo {

namespace {
constexpr std::uint64_t K1 = kTextHashFactor;
constexpr std::uint64_t K2 = K1 * K1;
constexpr std::uint64_t K3 = K2 * K1;
constexpr std::uint64_t K4 = K3 * K1;

// Four ASCII units at once: unrolling (h + c) * K four times gives
// h*K^4 + c0*K^4 + c1*K^3 + c2*K^2 + c3*K, whose terms are independent, so
// the dependent chain is one multiply-add per four units.
inline std::uint64_t Step4(std::uint64_t h, const unsigned char* p) {
  return h * K4 + (p[0] * K4 + p[1] * K3) + (p[2] * K2 + p[3] * K1);
}
}  // namespace

std::uint64_t TextHash(std::string_view s) {
  std::uint64_t h = kTextHashSeed;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.size() - i >= 4 && ((p[i] | p[i + 1] | p[i + 2] | p[i + 3]) & 0x80) == 0) {
      h = Step4(h, p + i);
      i += 4;
      continue;
    }
    i += text_hash_detail::HashCharacter(h, s, i);
  }
  return h;
}

}  // namespace Zelvo
