#pragma once
// What the relay reports when a match's results are sent: each place's
// peer, the account behind it (none for a computer-driven rival), its
// finishing place and its share of the floor. The backend books ratings,
// victories and pay from it; the relay only reports.

#include <string>
#include <vector>

namespace server {

struct MatchPlace {
  int peerId = 0;          // 1..4; the player number is peerId - 1
  std::string playerId;    // the account id; empty for a computer-driven rival
  bool computer = false;
  int place = 0;           // 1..4; equal shares share the better place
  int share = 0;           // of the floor, in ten-thousandths
  // Bonesticks this human's own dog picked up (op 501; none for a rival,
  // whoever drove it): the most the match's pay may add for them.
  int bonesticks = 0;
};

struct MatchResults {
  std::string matchId;
  std::vector<MatchPlace> places;  // one per place of the match, by peer id
};

// The humans whose start packets went out: at the start those ready, later
// each one ready after it. The start costs them its rating at once, so a match
// left before its end keeps that cost.
struct MatchStart {
  std::string matchId;
  std::vector<std::string> playerIds;
};

// Told of each start, and once per match when its results (op 200) have gone
// out. Called on the relay's thread, never with the relay's lock held.
class MatchResultsListener {
 public:
  virtual ~MatchResultsListener() = default;
  virtual void OnMatchStarted(const MatchStart& start) = 0;
  virtual void OnMatchResults(const MatchResults& results) = 0;
};

}  // namespace server
