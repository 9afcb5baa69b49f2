#pragma once
// The relay's match script: one per match. It starts the match once the
// humans are ready, runs the clock, the fountains and the bonestick points
// from the tables the clients upload, gives every computer-driven rival a
// human driver (and a new one when its driver leaves, its own again when
// that one comes back), and, once the match
// has ended by its own clock, turns the humans' counts into the results
// (what most of them say; see Decide). It never sends anything itself: what
// it has to say waits in its outbox, which the relay delivers.

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/match_results.h"
#include "wire/rt_wire.h"

namespace server {

struct MatchScriptRules {
  // After the match was made, the start waits this long at most for every
  // human's op 202; then it starts with those who are ready.
  double joinWaitSeconds = 15;
  double clockPeriodSeconds = 1;
  // The match's length from its first clock: counts are taken only after it.
  double matchLengthSeconds = 120;
  // After the first count, the others are waited for this long at most
  // (less than the clients wait for the results before they show their own).
  double countsWaitSeconds = 3;
  // Two counts agree when no team's share (in ten-thousandths) is further apart.
  int agreementShares = 200;
  // The arena's floor in each kind of count: the grid's cells (a lone
  // human counts the grid) and the glorp texture's pixels (several count
  // the texture). A count's total may not be more.
  int gridCells = 40 * 30;
  int texturePixels = 512 * 384;
  // From the start: a match whose counts never come ends then, without results.
  double resultsWaitSeconds = 600;
  // After the results, the match stays open this long for the results screen.
  double lingerSeconds = 10;
  // A count before the end is warned of, unless the clients send one early
  // on purpose (the match demonstration shows that it is not taken): then
  // the refusal is an info line.
  bool earlyCountsExpected = false;
  // The bonestick respawn interval before the first op 503.
  float respawnMinSeconds = 6;
  float respawnMaxSeconds = 12;
  // Bounds of the uploaded tables.
  std::size_t maxFountains = 32;
  std::size_t maxFountainChanges = 256;
  std::size_t maxSpawners = 128;
  std::size_t maxGroups = 32;
};

class MatchScript {
 public:
  enum class Phase { Waiting, Playing, Finished, Closed };
  struct Outgoing {
    int peer;  // 0: every connected human
    wire::Packet packet;
  };

  // humanPlayerIds: the account of peer 1, 2, ...; the places after them are rivals.
  MatchScript(std::string matchId, std::vector<std::string> humanPlayerIds, const MatchScriptRules& rules,
              std::uint64_t seed, std::int64_t nowMs);

  // A human's session began: the first time, or again after its session
  // ended (a cut longer than the session's timeout), when its rivals come
  // back to it.
  void Connected(int peer);
  // A human's session ended; it may come back while the match plays.
  // returning: a new session of its own takes over at once, so the match
  // neither closes nor decides its results for want of it.
  void Left(int peer, bool returning = false);
  // Whether the human may join (again): until the results are sent.
  bool MayJoin(int peer) const;
  // A client-to-relay packet; the sender is the relay's stamp.
  void Receive(const wire::Packet& packet, std::int64_t nowMs);
  void Tick(std::int64_t nowMs);

  Phase CurrentPhase() const { return phase_; }
  bool IsHuman(int peer) const { return peer >= 1 && peer <= static_cast<int>(humans_.size()); }
  bool IsRival(int peer) const { return peer > static_cast<int>(humans_.size()) && peer <= wire::kMaxPeer; }
  // The peer driving a rival; 0 for a peer that is no rival or before the start.
  int DriverOf(int peer) const;
  const std::string& MatchId() const { return matchId_; }

  std::vector<Outgoing>& Outbox() { return outbox_; }
  // The humans started since the last call (none: nothing).
  std::optional<MatchStart> TakeStarted();
  // The results, once, after they were sent.
  std::optional<MatchResults> TakeResults();
  // Client packets the script did not take (malformed, out of turn, or not the first copy).
  std::size_t Ignored() const { return ignored_; }

 private:
  struct Human {
    std::string playerId;
    bool connected = false;
    bool left = false;
    bool ready = false;
    bool started = false;  // its start packets went out
    bool earlyCountSeen = false;
    int dogId = 0;
  };
  struct Rival {
    int peer = 0;
    int driver = 0;
    int dogId = 0;
    int firstDriver = 0;  // given at the start; it takes the rival back when it returns
  };
  struct Fountain {
    int id = 0;
    float values[6] = {};  // transition off->on, on->off, min on, min off, chance on, chance off
    bool on = false;
    std::int64_t sinceMs = 0;
  };
  struct FountainChange {
    double timer = 0;
    int fountainId = 0;
    int parameter = 0;
    float value = 0;
  };
  struct Group {
    int id = 0;
    std::int64_t fromMs = 0;
    std::int64_t untilMs = 0;
    int max = 0;
    int out = 0;
    bool started = false;
  };
  enum class Point { Idle, Out, Respawning };
  struct Spawner {
    int id = 0;
    int group = 0;
    Point state = Point::Idle;
    std::int64_t respawnAtMs = 0;
  };

  void Start(std::int64_t nowMs);
  void Close(const char* why);
  void Broadcast(wire::Packet packet, int peer = 0);
  void Ignore(const char* why);
  bool FromTableOwner(int& owner, int sender) const;
  void HandOverRivalsOf(int peer);
  void GiveBackRivalsOf(int peer);
  void SendDriver(const Rival& rival);
  void SendClock(std::int64_t nowMs);

  void PlayerReady(const wire::Packet& packet);
  void FountainTable(const wire::Packet& packet, std::int64_t nowMs);
  void FountainChangeTable(const wire::Packet& packet);
  void RunFountains(std::int64_t nowMs);
  void SendFountainState(const Fountain& f);

  void SpawnerTable(const wire::Packet& packet, std::int64_t nowMs);
  void GroupTiming(const wire::Packet& packet, std::int64_t nowMs);
  void RespawnInterval(const wire::Packet& packet);
  void BonestickTaken(const wire::Packet& packet, std::int64_t nowMs);
  void RunBonesticks(std::int64_t nowMs);
  void Spawn(Spawner& point, Group& group);
  Group* FindGroup(int id);

  void Counts(const wire::Packet& packet, std::int64_t nowMs);
  bool AllCounted() const;
  void Decide(std::int64_t nowMs);
  void SendResults(const std::array<int, 4>& shares, std::int64_t nowMs);

  double Uniform(double lo, double hi);

  std::string matchId_;
  MatchScriptRules rules_;
  std::mt19937_64 rng_;
  Phase phase_ = Phase::Waiting;
  std::vector<Human> humans_;
  std::vector<Rival> rivals_;
  std::int64_t createdMs_;
  std::int64_t startMs_ = 0;
  std::int64_t nextClockMs_ = 0;
  std::int64_t finishedMs_ = 0;
  std::int64_t lastTickMs_ = 0;
  std::vector<std::string> started_;  // accounts whose start is not yet taken
  std::vector<wire::Packet> startPackets_;  // 203, 205, 206, 400, for a human ready after the start

  int fountainOwner_ = 0;
  std::vector<Fountain> fountains_;
  std::vector<FountainChange> fountainChanges_;

  int bonestickOwner_ = 0;
  std::optional<std::int64_t> tableStartMs_;
  std::vector<Group> groups_;
  std::vector<Spawner> spawners_;
  float respawnMin_;
  float respawnMax_;
  std::array<int, 4> bonesticksTaken_{};  // a human's own pickups: peer 1 at 0

  std::vector<Outgoing> outbox_;
  // Each human's count as shares of the floor, once it came (by peer: peer 1 at 0).
  std::vector<std::optional<std::array<int, 4>>> counts_;
  std::optional<std::int64_t> countsDueMs_;  // the first count's time plus the wait
  std::optional<MatchResults> results_;
  bool resultsTaken_ = false;
  std::size_t ignored_ = 0;
};

}  // namespace server
