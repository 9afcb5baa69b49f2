#pragma once
// The made-up profile of a computer-driven rival: name, country, rating and
// three recent places. Every client of a match draws it alike, from data
// they all hold (the rival's peer id and seed, its driver, the match id and
// the session's participant list), with the engine's shared generator
// re-seeded on the way; nothing restores the generator afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/online/rt_session_info.h"

class AI_Names;
class AI_RandomCountry;

struct AIProfile {
  std::string name;
  std::string countryCode;
  int elo = 0;
  std::vector<int> recentPositions;  // three places 1..3, in draw order
};

// H = H * 31 + c over the id's UTF-16 code units, wrapping as 32-bit
// integers do ("abc" gives 96354, "" gives 0).
std::int32_t MatchIdHash(std::string_view matchId);

// aiName: the sum of the rival's two seed numbers (op 400). Missing tables
// give the fallbacks of AI_Names and AI_RandomCountry; an empty participant
// list gives an average rating of 0.
// taken: the names of the rivals already in the match, which every client
// holds in the order the relay connected them; the name drawn is the first
// of the country's list, from aiName on, that none of them has (a repeat
// only once the list runs out).
AIProfile DrawAIProfile(int peerId, int ownerId, int aiName,
                        const std::vector<Net::RTSessionInfo::RTPlayer>& participants, std::string_view matchId,
                        const AI_Names* names, const AI_RandomCountry* countries,
                        const std::vector<std::string>& taken = {});
