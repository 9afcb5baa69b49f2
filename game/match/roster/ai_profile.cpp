/*
 * Builds a rival's profile by seeding the shared generator twice and drawing in a fixed order. The
 * recent places depend on the peer id alone; the country and then the spread of the rating come
 * after a second seed that mixes in the match id. A draw added or moved between these steps
 * changes the results after it, and clients that differ here no longer agree on the rival. The
 * name takes no draw: it is looked up by index and moved along the list past names in use.
 */
#include "game/match/roster/ai_profile.h"

#include <algorithm>
#include <cmath>

#include "engine/math/random.h"
#include "framework/core/text_encoding.h"
#include "game/match/roster/ai_names.h"

std::int32_t MatchIdHash(std::string_view matchId) {
  std::uint32_t h = 0;
  // The sum is kept unsigned because signed overflow is undefined in C++, while unsigned wraps.
  // For "ab", h goes 0, 97, then 97 * 31 + 98 = 3105.
  for (char16_t c : Zelvo::Utf8ToUtf16(matchId)) h = h * 31u + static_cast<std::uint32_t>(c);
  return static_cast<std::int32_t>(h);
}

AIProfile DrawAIProfile(int peerId, int ownerId, int aiName,
                        const std::vector<Net::RTSessionInfo::RTPlayer>& participants, std::string_view matchId,
                        const AI_Names* names, const AI_RandomCountry* countries,
                        const std::vector<std::string>& taken) {
  using engine::Random;
  AIProfile profile;
  std::int64_t sum = 0;
  for (const auto& p : participants) sum += p._elo;
  // Whole-number division drops the fraction: ratings of 1000 and 1001 average 1000.
  const std::int64_t avg = participants.empty() ? 0 : sum / static_cast<std::int64_t>(participants.size());

  Random::InitState(static_cast<std::uint32_t>(peerId));
  for (int i = 0; i < 3; ++i) profile.recentPositions.push_back(Random::Range(1, 4));

  // Added as unsigned, so a negative hash just wraps: peer id 5 with hash -1 gives seed 4.
  Random::InitState(static_cast<std::uint32_t>(peerId) + static_cast<std::uint32_t>(MatchIdHash(matchId)));
  const float u = Random::Range(0.0f, 1.0f);
  const float own = countries ? countries->ownCountryCodeProbability : 0.0f;
  if (u <= own) {
    // Owners count from 1, so owner 2 reads participants[1]. An owner of 0 becomes a huge index
    // here, but it is turned away before it is used and gives "US".
    const std::size_t at = static_cast<std::size_t>(ownerId - 1);
    profile.countryCode = ownerId >= 1 && at < participants.size() ? participants[at]._countryCode : "US";
  } else {
    // A missing table is replaced by an empty one rather than a plain "US", so the draw is still
    // taken and the rating's draw below keeps its place in the sequence.
    profile.countryCode = countries ? countries->GetRandomCountryCode() : AI_RandomCountry().GetRandomCountryCode();
  }
  const AI_Names fallback;
  const AI_Names& table = names ? *names : fallback;
  profile.name = table.GetName(profile.countryCode, aiName);
  // The names of a list come round again within a match's few rivals.
  constexpr int kTries = 64;
  // At most 63 further names are looked at. The name changes only when a free one turns up, which
  // ends the loop; otherwise the first choice stands as a repeat.
  for (int next = 1; next < kTries && std::find(taken.begin(), taken.end(), profile.name) != taken.end(); ++next) {
    // The sum is made in long long and brought back into the range of an int before the cast:
    // 2147483647 + 1 becomes 1.
    const std::string other = table.GetName(profile.countryCode, static_cast<int>((static_cast<long long>(aiName) + next) % 2147483647));
    if (std::find(taken.begin(), taken.end(), other) == taken.end()) profile.name = other;
  }

  const float r = Random::Range(-0.03f, 0.03f);
  const float favg = static_cast<float>(avg);
  // An average of 1000 with r at 0.02 gives 1020.
  const float value = r * favg + favg;
  // Truncated toward zero; ratings far outside an int are held at its ends.
  const float held = std::clamp(value, -2147483520.0f, 2147483520.0f);
  profile.elo = std::max(0, static_cast<int>(std::isfinite(held) ? held : 0.0f));
  return profile;
}
