/*
 * Counts how many pixels of the glorp texture bear each team's colour and publishes the result.
 * MatchEnded and MatchEndedTutorial start the same routine, CheckGlorps, which copies the texture
 * once, turns the palette into pixel words with WordsOf and hands CountPixels one slice per frame.
 * The totals then go to the relay or out as a notification. The counting_ flag spans the routine's
 * work and keeps a second count from starting.
 */
#include "game/match/glorp_counter.h"

#include <cmath>
#include <sstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GLORP_COUNT_AVX2 1
#endif

#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "game/foundation/color_info.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"

namespace {

// With no counted pixels the division would be 0/0, so the text is fixed here. Otherwise the
// stream's default six digits apply: 1 of 3 gives 0.333333.
std::string Share(int count, int total) {
  if (total == 0) return "NaN";
  std::ostringstream out;
  out << static_cast<float>(count) / static_cast<float>(total);
  return out.str();
}

#if defined(GLORP_COUNT_AVX2)
// Sixteen words a turn in two independent sets of counters, on processors
// that have AVX2 (checked once at run time). Returns how many words it took.
__attribute__((target("avx2"))) std::size_t CountAvx2(const std::uint32_t* p, std::size_t n,
                                                       const std::array<std::uint32_t, 4>& key,
                                                       std::array<int, 4>& found) {
  const __m256i k0 = _mm256_set1_epi32(static_cast<int>(key[0])), k1 = _mm256_set1_epi32(static_cast<int>(key[1]));
  const __m256i k2 = _mm256_set1_epi32(static_cast<int>(key[2])), k3 = _mm256_set1_epi32(static_cast<int>(key[3]));
  __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  std::size_t i = 0;
  // Only full groups of 16 are taken: of 50 words this loop handles 48 and returns 48, leaving 2
  // to the caller. The loads are unaligned because a slice may start at any word.
  for (; i + 16 <= n; i += 16) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 8));
    // A matching lane compares to all ones, which is -1 as a signed number, so subtracting the
    // result adds 1 to that lane's counter.
    a0 = _mm256_sub_epi32(a0, _mm256_cmpeq_epi32(w, k0));
    a1 = _mm256_sub_epi32(a1, _mm256_cmpeq_epi32(w, k1));
    a2 = _mm256_sub_epi32(a2, _mm256_cmpeq_epi32(w, k2));
    a3 = _mm256_sub_epi32(a3, _mm256_cmpeq_epi32(w, k3));
    b0 = _mm256_sub_epi32(b0, _mm256_cmpeq_epi32(v, k0));
    b1 = _mm256_sub_epi32(b1, _mm256_cmpeq_epi32(v, k1));
    b2 = _mm256_sub_epi32(b2, _mm256_cmpeq_epi32(v, k2));
    b3 = _mm256_sub_epi32(b3, _mm256_cmpeq_epi32(v, k3));
  }
  const __m256i sums[4] = {_mm256_add_epi32(a0, b0), _mm256_add_epi32(a1, b1), _mm256_add_epi32(a2, b2),
                           _mm256_add_epi32(a3, b3)};
  for (std::size_t k = 0; k < 4; ++k) {
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums[k]);
    for (std::int32_t lane : lanes) found[k] += lane;
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

GlorpCounter::TeamWords GlorpCounter::WordsOf(const std::array<engine::Color, 4>& teamColors) {
  TeamWords teams;
  for (std::size_t k = 0; k < 4; ++k) {
    const engine::Color32 nearest = engine::Color32::From(teamColors[k]);
    // Distinct 8-bit colours lie at least 1/255 apart, so only the nearest one can be equal.
    if (!(nearest.ToColor() == teamColors[k])) continue;
    // The earlier team keeps a shared colour. If teams 0 and 2 have the same one, team 2 gets no
    // word and counts 0; otherwise each such pixel would enter the total twice.
    bool taken = false;
    for (std::size_t j = 0; j < k; ++j) taken = taken || (teams.any[j] && teams.word[j] == nearest.Word());
    if (taken) continue;
    teams.word[k] = nearest.Word();
    teams.any[k] = true;
  }
  return teams;
}

void GlorpCounter::CountPixels(std::span<const std::uint32_t> pixels, const TeamWords& teams,
                               std::array<int, 4>& counts) {
  // A team without a word looks for one no pixel of the slice can hold: the
  // slice is counted in one pass either way, and such a team's count is thrown away.
  const std::array<std::uint32_t, 4> key = teams.word;
  std::array<int, 4> found{};
  std::size_t i = 0;
#if defined(GLORP_COUNT_AVX2)
  if (HasAvx2()) i = CountAvx2(pixels.data(), pixels.size(), key, found);
#endif
#if defined(__SSE2__)
  // Reached with i at 0 when AVX2 is absent or the slice has fewer than 16 words. Ten words give
  // two blocks of 4 here and 2 single words below. After an AVX2 pass, the up to 15 words left go
  // straight to the last loop, which starts at i so that no pixel is counted twice.
  if (i == 0) {
    const std::size_t blocks = pixels.size() / 4;
    // Lane counts stay small: at most kPixelsPerFrame / 4 per call in the match,
    // and the bench's whole texture is far below 2^31 per lane.
    const __m128i k0 = _mm_set1_epi32(static_cast<int>(key[0])), k1 = _mm_set1_epi32(static_cast<int>(key[1]));
    const __m128i k2 = _mm_set1_epi32(static_cast<int>(key[2])), k3 = _mm_set1_epi32(static_cast<int>(key[3]));
    __m128i c0 = _mm_setzero_si128(), c1 = c0, c2 = c0, c3 = c0;
    const auto* data = reinterpret_cast<const __m128i*>(pixels.data());
    for (std::size_t b = 0; b < blocks; ++b) {
      const __m128i w = _mm_loadu_si128(data + b);
      c0 = _mm_sub_epi32(c0, _mm_cmpeq_epi32(w, k0));
      c1 = _mm_sub_epi32(c1, _mm_cmpeq_epi32(w, k1));
      c2 = _mm_sub_epi32(c2, _mm_cmpeq_epi32(w, k2));
      c3 = _mm_sub_epi32(c3, _mm_cmpeq_epi32(w, k3));
    }
    const __m128i sums[4] = {c0, c1, c2, c3};
    for (std::size_t k = 0; k < 4; ++k) {
      alignas(16) std::int32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums[k]);
      found[k] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    i = blocks * 4;
  }
#endif
  for (; i < pixels.size(); ++i) {
    const std::uint32_t w = pixels[i];
    found[0] += w == key[0];
    found[1] += w == key[1];
    found[2] += w == key[2];
    found[3] += w == key[3];
  }
  // A team without a word keeps the key 0, which a pixel of value 0 also equals, so this test is
  // what keeps such hits out of counts.
  for (std::size_t k = 0; k < 4; ++k)
    if (teams.any[k]) counts[k] += found[k];
}

void GlorpCounter::MatchEnded() {
  // A running count is left alone, because a second one would replace text2d and overwrite
  // glorpMap under it.
  if (counting_) return engine::Log::Warning("GlorpCounter::MatchEnded: a count is already running");
  StartRoutine(CheckGlorps(false));
}

void GlorpCounter::MatchEndedTutorial() {
  if (counting_) return engine::Log::Warning("GlorpCounter::MatchEndedTutorial: a count is already running");
  StartRoutine(CheckGlorps(true));
}

engine::Routine GlorpCounter::CheckGlorps(bool tutorial) {
  counting_ = true;
  std::array<int, 4> counts{};
  if (!glorpTexture) {
    engine::Log::Error("GlorpCounter: there is no glorp texture to count; every team counts 0");
  } else {
    text2d = std::make_unique<engine::Texture2D>(glorpTexture->width(), glorpTexture->height());
    // ReadPixels takes its data from the active render target, so the glorp texture is made active
    // for the copy and the former target put back afterwards.
    engine::RenderTexture* previous = engine::RenderTexture::active();
    engine::RenderTexture::SetActive(glorpTexture.get());
    text2d->ReadPixels(0, 0, glorpTexture->width(), glorpTexture->height(), 0, 0);
    text2d->Apply();
    engine::RenderTexture::SetActive(previous);
  }
  co_await engine::WaitForEndOfFrame{};

  if (text2d && colorInfo) {
    const TeamWords teams = WordsOf(colorInfo->matchTeamColors);
    const auto pixels = text2d->GetPixels32();
    for (std::size_t from = 0; from < pixels.size(); from += kPixelsPerFrame) {
      // Waiting before each slice spreads the work: 512 x 512 pixels make 44 slices, the last of
      // 4144, and so 44 frames. pixels is a view and not a copy, so text2d must stay in place
      // until the loop ends.
      co_await engine::NextFrame{};
      CountPixels(pixels.subspan(from, std::min<std::size_t>(kPixelsPerFrame, pixels.size() - from)), teams, counts);
    }
  } else if (!colorInfo) {
    engine::Log::Error("GlorpCounter: there is no palette to count against; every team counts 0");
  }

  glorpMap.team1 = counts[0];
  glorpMap.team2 = counts[1];
  glorpMap.team3 = counts[2];
  glorpMap.team4 = counts[3];
  // The total is the sum of the four teams, not the texture's size, so unmatched pixels do not
  // lower the shares: counts of 30, 10, 0 and 0 give 0.75 and 0.25.
  glorpMap.total = counts[0] + counts[1] + counts[2] + counts[3];
  const int total = *glorpMap.total;
  if (!tutorial) {
    engine::Log::Info("Texture: " + Share(counts[0], total) + " " + Share(counts[1], total) + " " +
                      Share(counts[2], total) + " " + Share(counts[3], total));
    if (Net::GameSparksManager* online = MatchOnline::Manager()) online->SendGlorpData(glorpMap, {});
  } else {
    engine::Log::Info(std::to_string(counts[0]) + " " + std::to_string(counts[1]) + " " + std::to_string(counts[2]) +
                      " " + std::to_string(counts[3]));
    Zelvo::Notifications<GlorpMapData>::Invoke(UsedEvents::SendGlorpMapData, glorpMap);
  }
  // Cleared after the result has gone out, so a listener that asks for a new count during the
  // notification is still turned away.
  counting_ = false;
  co_await engine::NextFrame{};
}
