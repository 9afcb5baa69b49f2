#include "server/match_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "server/server_limits.h"
#include "server/server_log.h"
#include "wire/rt_ops.h"

namespace server {

namespace {

constexpr int kPlaces = wire::kMaxPeer;

bool Finite(float v) { return std::isfinite(v); }

std::int64_t SecondsToMs(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000.0)); }

// A time or chance from a table: never negative.
float NonNegative(float v) { return v > 0 ? v : 0; }

}  // namespace

MatchScript::MatchScript(std::string matchId, std::vector<std::string> humanPlayerIds, const MatchScriptRules& rules,
                         std::uint64_t seed, std::int64_t nowMs)
    : matchId_(std::move(matchId)),
      rules_(rules),
      rng_(seed),
      createdMs_(nowMs),
      lastTickMs_(nowMs),
      respawnMin_(rules.respawnMinSeconds),
      respawnMax_(rules.respawnMaxSeconds) {
  if (humanPlayerIds.size() > static_cast<std::size_t>(kPlaces)) humanPlayerIds.resize(kPlaces);
  for (auto& id : humanPlayerIds) humans_.push_back(Human{std::move(id)});
  counts_.resize(humans_.size());
  // The places without a human get computer-driven rivals, peer ids up to 4.
  std::uniform_int_distribution<int> dog(0, static_cast<int>(limits::kDogCards.size()) - 1);
  for (int peer = static_cast<int>(humans_.size()) + 1; peer <= kPlaces; ++peer) rivals_.push_back({peer, 0, dog(rng_)});
}

double MatchScript::Uniform(double lo, double hi) {
  if (!(hi > lo)) return lo;
  return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

int MatchScript::DriverOf(int peer) const {
  for (const Rival& r : rivals_)
    if (r.peer == peer) return r.driver;
  return 0;
}

void MatchScript::Broadcast(wire::Packet packet, int peer) {
  packet.sender = wire::kRelaySender;
  outbox_.push_back({peer, std::move(packet)});
}

void MatchScript::Ignore(const char* why) {
  ++ignored_;
  Log::Warning(std::string("MatchScript ") + matchId_ + ": ignored " + why);
}

bool MatchScript::MayJoin(int peer) const {
  return IsHuman(peer) && (phase_ == Phase::Waiting || phase_ == Phase::Playing);
}

void MatchScript::Connected(int peer) {
  if (!IsHuman(peer)) return;
  Human& h = humans_[peer - 1];
  const bool back = h.left;
  h.connected = true;
  h.left = false;
  if (phase_ != Phase::Playing) return;
  if (back) Log::Info("MatchScript " + matchId_ + ": peer " + std::to_string(peer) + " is back");
  // Ready before the start, but away when it came: its start packets now.
  if (h.ready && !h.started) {
    for (const wire::Packet& p : startPackets_) Broadcast(p, peer);
    h.started = true;
    started_.push_back(h.playerId);
  }
  if (back) GiveBackRivalsOf(peer);
}

void MatchScript::Left(int peer, bool returning) {
  if (!IsHuman(peer) || phase_ == Phase::Closed) return;
  Human& h = humans_[peer - 1];
  h.connected = false;
  h.left = true;
  const bool anyConnected = std::any_of(humans_.begin(), humans_.end(), [](const Human& x) { return x.connected; });
  const bool allLeft = std::all_of(humans_.begin(), humans_.end(), [](const Human& x) { return x.left; });
  if (!returning && ((phase_ != Phase::Waiting && !anyConnected) || allLeft)) return Close("every human has left");
  if (phase_ == Phase::Playing || phase_ == Phase::Finished) HandOverRivalsOf(peer);
  // The counts waited for were this human's: the others' are all in.
  if (!returning && phase_ == Phase::Playing && countsDueMs_ && AllCounted()) Decide(lastTickMs_);
}

void MatchScript::SendDriver(const Rival& rival) {
  wire::Packet p;
  p.opCode = wire::op::kRivalDriver;
  p.fields.SetInt(1, rival.peer);
  p.fields.SetInt(2, rival.driver);
  Broadcast(std::move(p));
  Log::Info("MatchScript " + matchId_ + ": rival " + std::to_string(rival.peer) + " now driven by peer " +
            std::to_string(rival.driver));
}

// A rival whose driver left goes to the connected human driving the fewest
// rivals (the lowest peer id among equals).
void MatchScript::HandOverRivalsOf(int peer) {
  for (Rival& r : rivals_) {
    if (r.driver != peer) continue;
    int best = 0, bestLoad = 0;
    for (int p = 1; p <= static_cast<int>(humans_.size()); ++p) {
      if (!humans_[p - 1].connected) continue;
      const int load = static_cast<int>(
          std::count_if(rivals_.begin(), rivals_.end(), [p](const Rival& x) { return x.driver == p; }));
      if (best == 0 || load < bestLoad) best = p, bestLoad = load;
    }
    if (best == 0) return;
    r.driver = best;
    SendDriver(r);
  }
}

// The reverse: a human back in the match takes the rivals it was given at
// the start from whoever drives them now; every client hears the new driver,
// so the one that held a rival lets it go.
void MatchScript::GiveBackRivalsOf(int peer) {
  for (Rival& r : rivals_) {
    if (r.firstDriver != peer || r.driver == peer) continue;
    r.driver = peer;
    SendDriver(r);
  }
}

void MatchScript::Close(const char* why) {
  if (phase_ == Phase::Closed) return;
  phase_ = Phase::Closed;
  Log::Info("MatchScript " + matchId_ + ": closed, " + why);
}

std::optional<MatchStart> MatchScript::TakeStarted() {
  if (started_.empty()) return std::nullopt;
  MatchStart start{matchId_, std::move(started_)};
  started_.clear();
  return start;
}

std::optional<MatchResults> MatchScript::TakeResults() {
  if (!results_ || resultsTaken_) return std::nullopt;
  resultsTaken_ = true;
  return results_;
}

void MatchScript::Tick(std::int64_t nowMs) {
  switch (phase_) {
    case Phase::Waiting: {
      auto inMatch = [](const Human& h) { return h.ready && h.connected; };
      const bool anyReady = std::any_of(humans_.begin(), humans_.end(), inMatch);
      const bool allIn = std::all_of(humans_.begin(), humans_.end(), [&](const Human& h) { return inMatch(h) || h.left; });
      if (anyReady && (allIn || nowMs - createdMs_ >= SecondsToMs(rules_.joinWaitSeconds)))
        Start(nowMs);
      else if (nowMs - createdMs_ >= SecondsToMs(rules_.joinWaitSeconds))
        Close("nobody was ready in time");
      break;
    }
    case Phase::Playing:
      if (countsDueMs_ && nowMs >= *countsDueMs_) {
        Decide(nowMs);
        break;
      }
      // The clock goes on after the end until the results are sent.
      if (nowMs >= nextClockMs_) SendClock(nowMs);
      RunFountains(nowMs);
      RunBonesticks(nowMs);
      if (nowMs - startMs_ >= SecondsToMs(rules_.resultsWaitSeconds)) Close("no counts came in time");
      break;
    case Phase::Finished:
      if (nowMs - finishedMs_ >= SecondsToMs(rules_.lingerSeconds)) Close("the results were sent");
      break;
    case Phase::Closed:
      break;
  }
  lastTickMs_ = nowMs;
}

void MatchScript::SendClock(std::int64_t nowMs) {
  wire::Packet p;
  p.opCode = wire::op::kClock;
  p.fields.SetLong(1, nowMs);
  Broadcast(std::move(p));
  const std::int64_t period = std::max<std::int64_t>(1, SecondsToMs(rules_.clockPeriodSeconds));
  nextClockMs_ += period;
  if (nextClockMs_ <= nowMs) nextClockMs_ = nowMs + period;  // behind: no burst of old clocks
}

void MatchScript::Start(std::int64_t nowMs) {
  phase_ = Phase::Playing;
  startMs_ = nowMs;
  nextClockMs_ = nowMs;

  // Drivers: the ready humans in turn.
  std::vector<int> drivers;
  for (int p = 1; p <= static_cast<int>(humans_.size()); ++p)
    if (humans_[p - 1].ready && humans_[p - 1].connected) {
      drivers.push_back(p);
      humans_[p - 1].started = true;
      started_.push_back(humans_[p - 1].playerId);
    }
  for (std::size_t i = 0; i < rivals_.size(); ++i)
    rivals_[i].driver = rivals_[i].firstDriver = drivers.empty() ? 0 : drivers[i % drivers.size()];

  wire::Packet roster;
  roster.opCode = wire::op::kRoster;
  roster.fields.SetInt(1, kPlaces);
  for (int i = 0; i < kPlaces; ++i) {
    const int peer = i + 1;
    const int dog = IsHuman(peer) ? humans_[i].dogId : rivals_[peer - 1 - humans_.size()].dogId;
    roster.fields.SetInt(2 + 3 * i, peer);
    roster.fields.SetInt(3 + 3 * i, peer - 1);
    roster.fields.SetInt(4 + 3 * i, dog);
  }
  auto shuffled = [this](int op) {
    int order[kPlaces];
    std::iota(order, order + kPlaces, 0);
    std::shuffle(order, order + kPlaces, rng_);
    wire::Packet p;
    p.opCode = op;
    for (int i = 0; i < kPlaces; ++i) p.fields.SetInt(1 + i, order[i]);
    return p;
  };
  wire::Packet rivals;
  rivals.opCode = wire::op::kRivals;
  rivals.fields.SetInt(1, static_cast<int>(rivals_.size()));
  // Two numbers per rival whose sum seeds it; kept below 2^30 so the sum fits.
  std::uniform_int_distribution<int> seed(0, (1 << 30) - 1);
  for (std::size_t i = 0; i < rivals_.size(); ++i) {
    const int at = static_cast<int>(4 * i);
    rivals.fields.SetInt(2 + at, rivals_[i].peer);
    rivals.fields.SetInt(3 + at, rivals_[i].driver);
    rivals.fields.SetInt(4 + at, seed(rng_));
    rivals.fields.SetInt(5 + at, seed(rng_));
  }
  // The roster before the rivals: a client drops op 400 before it has the roster.
  startPackets_ = {roster, shuffled(wire::op::kStartSpots), shuffled(wire::op::kColours), rivals};
  for (const wire::Packet& p : startPackets_) Broadcast(p);
  Log::Info("MatchScript " + matchId_ + ": started with " + std::to_string(drivers.size()) + " human(s) and " +
            std::to_string(rivals_.size()) + " rival(s)");
  SendClock(nowMs);
}

void MatchScript::Receive(const wire::Packet& packet, std::int64_t nowMs) {
  const int sender = packet.sender;
  if (!IsHuman(sender)) return Ignore("a packet from a peer that is no human of the match");
  if (packet.opCode == wire::op::kPlayerReady) return PlayerReady(packet);
  if (phase_ != Phase::Playing) return Ignore("a table or count outside play");
  switch (packet.opCode) {
    case wire::op::kFountainTable: return FountainTable(packet, nowMs);
    case wire::op::kFountainChange: return FountainChangeTable(packet);
    case wire::op::kSpawnerTable: return SpawnerTable(packet, nowMs);
    case wire::op::kGroupTiming: return GroupTiming(packet, nowMs);
    case wire::op::kRespawnInterval: return RespawnInterval(packet);
    case wire::op::kBonestickTaken: return BonestickTaken(packet, nowMs);
    case wire::op::kCounts: return Counts(packet, nowMs);
    default: return Ignore("an op that is not the script's");
  }
}

void MatchScript::PlayerReady(const wire::Packet& packet) {
  Human& h = humans_[packet.sender - 1];
  const auto dog = packet.fields.GetInt(1);
  if (!dog) return Ignore("op 202 without its dog id");
  if (h.ready) return Ignore("a second op 202");
  h.ready = true;
  h.dogId = *dog;
  if (!limits::IsDogId(*dog)) {
    Log::Warning("MatchScript " + matchId_ + ": dog id " + std::to_string(*dog) + " of peer " +
                 std::to_string(packet.sender) + " is no dog; dog 0 plays");
    h.dogId = 0;
  }
  // Ready after the start: the start packets go to that human alone.
  if (phase_ == Phase::Playing) {
    for (const wire::Packet& p : startPackets_) Broadcast(p, packet.sender);
    h.started = true;
    started_.push_back(h.playerId);
  }
}

// Every client uploads the same tables; the first sender's copy wins and
// the others are ignored. Should that sender leave, the next one takes over.
bool MatchScript::FromTableOwner(int& owner, int sender) const {
  if (owner == 0 || !IsHuman(owner) || !humans_[owner - 1].connected) owner = sender;
  return owner == sender;
}

// --- Fountains ---
//
// Each fountain is a two-state machine from its six uploaded values: after a
// switch on it stays on at least its off-to-on transition plus its minimum
// time on, then each second turns off with its turn-off chance; off, the same
// with the on-to-off transition, the minimum time off and the turn-on chance.
// It starts off when its table arrives. Op 121 carries the full state at
// each switch.

void MatchScript::FountainTable(const wire::Packet& packet, std::int64_t nowMs) {
  if (!FromTableOwner(fountainOwner_, packet.sender)) return;  // not the first copy: ignored, not counted
  const auto id = packet.fields.GetInt(1);
  Fountain f;
  if (!id) return Ignore("op 120 without its fountain id");
  f.id = *id;
  for (int i = 0; i < 6; ++i) {
    const auto v = packet.fields.GetFloat(2 + i);
    if (!v || !Finite(*v)) return Ignore("op 120 with a missing or non-finite value");
    f.values[i] = *v;
  }
  f.sinceMs = nowMs;
  for (Fountain& known : fountains_) {
    if (known.id != f.id) continue;
    std::copy(f.values, f.values + 6, known.values);
    return;
  }
  if (fountains_.size() >= rules_.maxFountains) return Ignore("a fountain over the table's bound");
  fountains_.push_back(f);
}

// Timed changes count from the start of the match (its first op 300).
void MatchScript::FountainChangeTable(const wire::Packet& packet) {
  if (!FromTableOwner(fountainOwner_, packet.sender)) return;
  const auto timer = packet.fields.GetFloat(1);
  const auto id = packet.fields.GetInt(2);
  const auto parameter = packet.fields.GetInt(3);
  const auto value = packet.fields.GetFloat(4);
  if (!timer || !id || !parameter || !value || !Finite(*timer) || !Finite(*value))
    return Ignore("op 122 with a missing or non-finite field");
  if (*parameter < 1 || *parameter > 6) return Ignore("op 122 naming no fountain parameter");
  if (fountainChanges_.size() >= rules_.maxFountainChanges) return Ignore("a fountain change over the bound");
  fountainChanges_.push_back({*timer, *id, *parameter, *value});
}

void MatchScript::SendFountainState(const Fountain& f) {
  wire::Packet p;
  p.opCode = wire::op::kFountainState;
  p.fields.SetInt(1, f.id);
  for (int i = 0; i < 6; ++i) p.fields.SetFloat(2 + i, f.values[i]);
  p.fields.SetInt(8, f.on ? 1 : 0);
  Broadcast(std::move(p));
}

void MatchScript::RunFountains(std::int64_t nowMs) {
  // Changes whose time has come, in the order they were uploaded.
  for (auto it = fountainChanges_.begin(); it != fountainChanges_.end();) {
    if (startMs_ + SecondsToMs(it->timer) > nowMs) {
      ++it;
      continue;
    }
    for (Fountain& f : fountains_)
      if (f.id == it->fountainId) f.values[it->parameter - 1] = it->value;
    it = fountainChanges_.erase(it);
  }
  for (Fountain& f : fountains_) {
    const float hold = f.on ? NonNegative(f.values[0]) + NonNegative(f.values[2])
                            : NonNegative(f.values[1]) + NonNegative(f.values[3]);
    const std::int64_t eligibleFrom = std::max(lastTickMs_, f.sinceMs + SecondsToMs(hold));
    if (nowMs <= eligibleFrom) continue;
    const double chance = std::clamp<double>(f.on ? f.values[5] : f.values[4], 0.0, 1.0);
    const double dt = static_cast<double>(nowMs - eligibleFrom) / 1000.0;
    if (Uniform(0, 1) >= 1.0 - std::pow(1.0 - chance, dt)) continue;
    f.on = !f.on;
    f.sinceMs = nowMs;
    SendFountainState(f);
  }
}

// --- Bonesticks ---
//
// Group times count from the arrival of the first bonestick table (the
// clients send it when play starts). A group is active from its activation
// time plus a random delay up to its maximum until its deactivation time plus
// a random delay; when it turns active, sticks appear on up to its maximum of
// its points, chosen at random, and a point that joins an active group with
// room gets one at once. A taken stick (op 501) frees its point, which gets a
// new one after a random time in the current interval (op 503) while the
// group is active and has room. Sticks still out when the group ends stay.

MatchScript::Group* MatchScript::FindGroup(int id) {
  for (Group& g : groups_)
    if (g.id == id) return &g;
  return nullptr;
}

void MatchScript::Spawn(Spawner& point, Group& group) {
  point.state = Point::Out;
  ++group.out;
  wire::Packet p;
  p.opCode = wire::op::kBonestickAppears;
  p.fields.SetInt(1, point.id);
  Broadcast(std::move(p));
}

void MatchScript::SpawnerTable(const wire::Packet& packet, std::int64_t nowMs) {
  if (!FromTableOwner(bonestickOwner_, packet.sender)) return;
  const auto id = packet.fields.GetInt(1);
  const auto group = packet.fields.GetInt(2);
  if (!id || !group) return Ignore("op 502 without its spawner or group id");
  if (!tableStartMs_) tableStartMs_ = nowMs;
  for (const Spawner& s : spawners_)
    if (s.id == *id) return Ignore("op 502 for a spawner already known");
  if (spawners_.size() >= rules_.maxSpawners) return Ignore("a spawner over the table's bound");
  spawners_.push_back({*id, *group});
  Group* g = FindGroup(*group);
  if (g && g->started && nowMs < g->untilMs && g->out < g->max) Spawn(spawners_.back(), *g);
}

void MatchScript::GroupTiming(const wire::Packet& packet, std::int64_t nowMs) {
  if (!FromTableOwner(bonestickOwner_, packet.sender)) return;
  const auto id = packet.fields.GetInt(1);
  const auto max = packet.fields.GetInt(6);
  float t[4];
  for (int i = 0; i < 4; ++i) {
    const auto v = packet.fields.GetFloat(2 + i);
    if (!v || !Finite(*v)) return Ignore("op 504 with a missing or non-finite time");
    t[i] = *v;
  }
  if (!id || !max) return Ignore("op 504 without its group id or maximum");
  if (*max < 0) return Ignore("op 504 with a negative maximum");
  if (!tableStartMs_) tableStartMs_ = nowMs;
  Group* g = FindGroup(*id);
  if (!g) {
    if (groups_.size() >= rules_.maxGroups) return Ignore("a group over the table's bound");
    groups_.push_back({*id});
    g = &groups_.back();
  }
  g->fromMs = *tableStartMs_ + SecondsToMs(NonNegative(t[0]) + Uniform(0, NonNegative(t[1])));
  g->untilMs = *tableStartMs_ + SecondsToMs(NonNegative(t[2]) + Uniform(0, NonNegative(t[3])));
  g->max = *max;
}

void MatchScript::RespawnInterval(const wire::Packet& packet) {
  if (!FromTableOwner(bonestickOwner_, packet.sender)) return;
  const auto lo = packet.fields.GetFloat(1), hi = packet.fields.GetFloat(2);
  if (!lo || !hi || !Finite(*lo) || !Finite(*hi)) return Ignore("op 503 with a missing or non-finite time");
  respawnMin_ = NonNegative(std::min(*lo, *hi));
  respawnMax_ = NonNegative(std::max(*lo, *hi));
}

// Field 3 names the dog that picked the stick (its player number). Only a
// human's own pickup is credited, to that human: the rivals a device drives
// earn its player nothing. A report without its picker still frees the point.
void MatchScript::BonestickTaken(const wire::Packet& packet, std::int64_t nowMs) {
  const auto id = packet.fields.GetInt(1), group = packet.fields.GetInt(2);
  if (!id || !group) return Ignore("op 501 without its spawner or group id");
  for (Spawner& s : spawners_) {
    if (s.id != *id) continue;
    Group* g = FindGroup(s.group);
    // Each stick is taken once; a second report of the same pickup changes nothing.
    if (s.group != *group || s.state != Point::Out || !g) return Ignore("op 501 for a point with no stick");
    --g->out;
    const auto picker = packet.fields.GetInt(3);
    if (!picker || *picker < 0 || *picker >= kPlaces)
      Log::Warning("MatchScript " + matchId_ + ": op 501 of peer " + std::to_string(packet.sender) +
                   " names no dog of the match as its picker; the stick is credited to nobody");
    else if (*picker + 1 == packet.sender)
      ++bonesticksTaken_[static_cast<std::size_t>(packet.sender - 1)];
    s.state = nowMs < g->untilMs ? Point::Respawning : Point::Idle;
    s.respawnAtMs = nowMs + SecondsToMs(Uniform(respawnMin_, respawnMax_));
    return;
  }
  Ignore("op 501 for an unknown spawner");
}

void MatchScript::RunBonesticks(std::int64_t nowMs) {
  if (!tableStartMs_) return;
  for (Group& g : groups_) {
    const bool active = nowMs >= g.fromMs && nowMs < g.untilMs;
    if (!active) {
      if (nowMs >= g.untilMs)
        for (Spawner& s : spawners_)
          if (s.group == g.id && s.state == Point::Respawning) s.state = Point::Idle;
      continue;
    }
    if (!g.started) {
      g.started = true;
      std::vector<Spawner*> idle;
      for (Spawner& s : spawners_)
        if (s.group == g.id && s.state == Point::Idle) idle.push_back(&s);
      std::shuffle(idle.begin(), idle.end(), rng_);
      for (Spawner* s : idle)
        if (g.out < g.max) Spawn(*s, g);
      continue;
    }
    for (Spawner& s : spawners_)
      if (s.group == g.id && s.state == Point::Respawning && s.respawnAtMs <= nowMs && g.out < g.max) Spawn(s, g);
  }
}

// --- Results ---
//
// A count is taken once the match has ended by the relay's clock, from a
// human in the match (ready, still there), one each: its five numbers there,
// none negative, the four teams making up its total and that total no more
// floor than the arena has (the grid's cells with a lone human, who counts
// the grid, else the glorp texture's pixels). Its shares are round(10000 x
// count / total), all zeros when the total is 0. Once every human in the
// match has counted, or the wait after the first count is over, Decide.

void MatchScript::Counts(const wire::Packet& packet, std::int64_t nowMs) {
  std::int64_t c[5];
  for (int i = 0; i < 5; ++i) {
    const auto v = packet.fields.GetInt(1 + i);
    if (!v || *v < 0) return Ignore("op 201 with a missing or negative count");
    c[i] = *v;
  }
  const std::int64_t total = c[4];
  if (c[0] + c[1] + c[2] + c[3] != total) return Ignore("op 201 whose teams do not make up its total");
  const int floor = humans_.size() == 1 ? rules_.gridCells : rules_.texturePixels;
  if (total > floor) return Ignore("op 201 counting more floor than the arena has");
  Human& h = humans_[static_cast<std::size_t>(packet.sender - 1)];
  if (nowMs < startMs_ + SecondsToMs(rules_.matchLengthSeconds)) {
    // Said once a human: a client may send its count again until it is taken.
    if (std::exchange(h.earlyCountSeen, true)) return void(++ignored_);
    constexpr const char* kEarly = "op 201 before the end of the match (further ones of this peer are only counted)";
    if (rules_.earlyCountsExpected) {
      ++ignored_;
      return Log::Info(std::string("MatchScript ") + matchId_ + ": ignored " + kEarly + ", as expected");
    }
    return Ignore(kEarly);
  }
  if (!h.ready || !h.connected) return Ignore("op 201 from a human who is not in the match");
  auto& slot = counts_[static_cast<std::size_t>(packet.sender - 1)];
  if (slot) return Ignore("a second op 201 of one human");

  std::array<int, kPlaces> shares{};
  for (int i = 0; i < kPlaces; ++i)
    shares[static_cast<std::size_t>(i)] =
        total == 0 ? 0 : static_cast<int>(std::llround(10000.0 * static_cast<double>(c[i]) / static_cast<double>(total)));
  slot = shares;
  if (!countsDueMs_) countsDueMs_ = nowMs + SecondsToMs(rules_.countsWaitSeconds);
  if (AllCounted()) Decide(nowMs);
}

bool MatchScript::AllCounted() const {
  for (std::size_t i = 0; i < humans_.size(); ++i)
    if (humans_[i].ready && humans_[i].connected && !counts_[i]) return false;
  return true;
}

// The results are what most counts say. Two counts agree when no team's
// share is more than rules.agreementShares apart (honest devices count
// slightly different floors). The count that agrees with the most others
// (the lowest peer's among equals) leads; if the counts agreeing with it are
// more than half of all counts, the results are each team's median share
// among them (the mean of the middle two for an even number). Otherwise
// there is no majority and no results: the relay cannot tell which count
// is true, and any count it picked, or any mean, would let one client move
// the results, so a disputed match is paid to nobody; every count is logged
// and the match closes as one without results. A lone count is its own
// majority, so a lone human's count stands.
void MatchScript::Decide(std::int64_t nowMs) {
  auto agree = [this](const std::array<int, kPlaces>& a, const std::array<int, kPlaces>& b) {
    for (std::size_t t = 0; t < a.size(); ++t)
      if (std::abs(a[t] - b[t]) > rules_.agreementShares) return false;
    return true;
  };
  auto text = [](const std::array<int, kPlaces>& s) {
    return std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]) + " " + std::to_string(s[3]);
  };
  std::vector<std::size_t> counted;
  for (std::size_t i = 0; i < counts_.size(); ++i)
    if (counts_[i]) counted.push_back(i);
  std::vector<std::size_t> best;
  for (std::size_t i : counted) {
    std::vector<std::size_t> group;
    for (std::size_t j : counted)
      if (agree(*counts_[i], *counts_[j])) group.push_back(j);
    if (group.size() > best.size()) best = std::move(group);
  }
  countsDueMs_.reset();
  if (best.size() * 2 <= counted.size()) {
    for (std::size_t i : counted)
      Log::Warning("MatchScript " + matchId_ + ": count of peer " + std::to_string(i + 1) + ": " + text(*counts_[i]));
    Log::Warning("MatchScript " + matchId_ + ": no majority among " + std::to_string(counted.size()) +
                 " counts; no results");
    phase_ = Phase::Finished;
    finishedMs_ = nowMs;
    return;
  }
  for (std::size_t i : counted)
    if (std::find(best.begin(), best.end(), i) == best.end())
      Log::Warning("MatchScript " + matchId_ + ": the count of peer " + std::to_string(i + 1) + " (" +
                   text(*counts_[i]) + ") disagrees with the majority");
  std::array<int, kPlaces> shares{};
  for (std::size_t t = 0; t < shares.size(); ++t) {
    std::vector<int> v;
    for (std::size_t i : best) v.push_back((*counts_[i])[t]);
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    shares[t] = v.size() % 2 ? v[mid] : static_cast<int>(std::lround((v[mid - 1] + v[mid]) / 2.0));
  }
  SendResults(shares, nowMs);
}

void MatchScript::SendResults(const std::array<int, kPlaces>& shares, std::int64_t nowMs) {
  wire::Packet p;
  p.opCode = wire::op::kResults;
  int sum = 0;
  for (int i = 0; i < kPlaces; ++i) {
    p.fields.SetInt(1 + i, shares[static_cast<std::size_t>(i)]);
    sum += shares[static_cast<std::size_t>(i)];
  }
  p.fields.SetInt(5, sum);
  Broadcast(std::move(p));
  phase_ = Phase::Finished;
  finishedMs_ = nowMs;

  MatchResults results;
  results.matchId = matchId_;
  for (int i = 0; i < kPlaces; ++i) {
    const int share = shares[static_cast<std::size_t>(i)];
    MatchPlace place;
    place.peerId = i + 1;
    place.computer = !IsHuman(i + 1);
    if (!place.computer) place.playerId = humans_[static_cast<std::size_t>(i)].playerId;
    place.share = share;
    place.bonesticks = bonesticksTaken_[static_cast<std::size_t>(i)];
    place.place = 1 + static_cast<int>(std::count_if(shares.begin(), shares.end(), [&](int s) { return s > share; }));
    results.places.push_back(std::move(place));
  }
  results_ = std::move(results);
  Log::Info("MatchScript " + matchId_ + ": results " + std::to_string(shares[0]) + " " + std::to_string(shares[1]) +
            " " + std::to_string(shares[2]) + " " + std::to_string(shares[3]));
}

}  // namespace server
