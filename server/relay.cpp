#include "server/relay.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>

#include "server/random_text.h"
#include "server/server_log.h"
#include "wire/rt_ops.h"

namespace server {

Relay::Relay(std::shared_ptr<const Clock> clock, RelayOptions options)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()), options_(std::move(options)) {
  if (sodium_init() < 0) Log::Error("Relay: the crypto library did not start");
  seeds_.seed(options_.seed != 0 ? options_.seed : RandomSeed());
  ids_.seed(~options_.seed);
}

Relay::~Relay() = default;

std::string Relay::NewMatchId() {
  if (options_.seed == 0) return RandomHex(12);
  // One draw a statement: the order of a call's arguments is the compiler's
  // choice. The low word is drawn first, as the g++ builds always did, so
  // seeded matches keep their ids.
  const std::uint64_t low = ids_();
  const std::uint64_t high = ids_();
  char hex[25];
  std::snprintf(hex, sizeof hex, "%08x%016llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned long long>(low));
  return hex;
}

Relay::NewMatch Relay::CreateMatch(const std::vector<std::string>& playerIds) {
  std::lock_guard lock(mutex_);
  NewMatch made;
  made.matchId = NewMatchId();
  std::vector<std::string> humans(playerIds.begin(),
                                  playerIds.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                          playerIds.size(), wire::kMaxPeer)));
  auto match = std::make_unique<Match>(made.matchId, humans, options_.script, seeds_(), clock_->NowMs());
  for (std::size_t i = 0; i < humans.size(); ++i) {
    // A per-player secret: the place is taken only by whoever holds it.
    std::string token = RandomHex(32);
    tokens_[token] = {match.get(), static_cast<int>(i) + 1};
    match->tokens.push_back(token);
    made.tokens.push_back(std::move(token));
  }
  matches_[made.matchId] = std::move(match);
  return made;
}

JoinResult Relay::Join(std::string_view token, std::shared_ptr<RelayLink> link) {
  std::lock_guard lock(mutex_);
  JoinResult result;
  auto it = tokens_.find(std::string(token));
  if (it == tokens_.end() || !link) {
    ++counters_.refusedJoins;
    result.refusal = "UNKNOWN_TOKEN";
    Log::Warning("Relay: refused a peer with an unknown access token or one of a closed match");
    return result;
  }
  const Token t = it->second;
  Match& match = *t.match;
  // One session a place: a second one with the token while the first holds
  // it is refused (the first may only be waiting out a short cut), unless
  // the first has been silent for longer than a session lasts. Its transport
  // may be slow to say so (ENet's retries double, and a loaded host lets
  // them run late), and the peer coming back must not wait for it.
  const auto held = match.peers.find(t.peer);
  if (held != match.peers.end() && !sessions_[held->second].link->Silent()) {
    ++counters_.refusedJoins;
    result.refusal = "IN_USE";
    Log::Warning("Relay: refused a second session for peer " + std::to_string(t.peer) + " of match " +
                 match.script.MatchId() + " while its first one lasts");
    return result;
  }
  if (!match.script.MayJoin(t.peer)) {
    ++counters_.refusedJoins;
    result.refusal = "MATCH_OVER";
    Log::Warning("Relay: refused peer " + std::to_string(t.peer) + " of match " + match.script.MatchId() +
                 ": its match is over for it");
    return result;
  }
  if (held != match.peers.end()) {
    Log::Info("Relay: peer " + std::to_string(t.peer) + " of match " + match.script.MatchId() +
              " came back while its old session was silent; that one is let go");
    const RelaySession old = held->second;
    sessions_[old].link->Replaced();
    Release(old, true);
  }

  const RelaySession id = nextSession_++;
  sessions_[id] = Session{&match, t.peer, link};
  for (const auto& [peer, other] : match.peers) sessions_[other].link->PeerConnected(t.peer);
  match.peers[t.peer] = id;
  // What the script says to a peer coming back (its rivals) waits in its
  // outbox for the next tick, so it reaches that peer after its acceptance.
  match.script.Connected(t.peer);
  result.session = id;
  result.peerId = t.peer;
  for (const auto& [peer, session] : match.peers) result.activePeers.push_back(peer);
  return result;
}

void Relay::Drop(Session& session, std::uint64_t& counter, const char* why) {
  ++counter;
  if (session.warned) return;
  session.warned = true;
  Log::Warning("Relay: dropped " + std::string(why) + " from peer " + std::to_string(session.peer) + " of match " +
               session.match->script.MatchId() + " (further drops of this peer are only counted)");
}

void Relay::Receive(RelaySession id, wire::Packet& packet, std::span<const int> targets, wire::Delivery delivery) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& session = it->second;
  Match& match = *session.match;
  // The sender is always the relay's stamp, whatever the packet said.
  packet.sender = session.peer;

  switch (wire::ClassOf(packet.opCode)) {
    case wire::OpClass::ClientToRelay:
      match.script.Receive(packet, clock_->NowMs());
      Flush(match);
      if (match.script.CurrentPhase() == MatchScript::Phase::Closed) CloseMatch(match);
      return;
    case wire::OpClass::RelayToClients:
    case wire::OpClass::Unknown:
      return Drop(session, counters_.notForClients, "an op that clients may not send");
    case wire::OpClass::ClientToClients:
      break;
  }
  if (wire::NamesPlayer(packet.opCode)) {
    // Field 1 names the dog: a player number of the match (peer id - 1),
    // checked before it is read as one.
    const auto player = packet.fields.GetInt(1);
    if (!player || *player < 0 || *player >= wire::kMaxPeer)
      return Drop(session, counters_.noDog, "a packet that names no dog of the match");
    // A dog is spoken for only by its own peer or the peer driving that rival.
    const int peer = *player + 1;
    if (peer != session.peer && match.script.DriverOf(peer) != session.peer)
      return Drop(session, counters_.forged, "a packet for a dog it does not drive");
  }
  auto deliver = [&](int peer) {
    auto target = match.peers.find(peer);
    if (target == match.peers.end() || peer == session.peer) return;
    sessions_[target->second].link->Deliver(packet, delivery);
    ++counters_.forwarded;
  };
  if (targets.empty()) {
    for (const auto& [peer, other] : match.peers) deliver(peer);
    return;
  }
  int sent[wire::kMaxPeer + 1] = {};
  for (int peer : targets) {
    if (match.script.IsRival(peer)) {
      Drop(session, counters_.toRival, "a packet addressed to a rival's own peer");
      continue;
    }
    if (peer < 1 || peer > wire::kMaxPeer || sent[peer]++) continue;
    deliver(peer);
  }
}

void Relay::Leave(RelaySession id) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Match& match = *it->second.match;
  Release(id, false);
  if (match.script.CurrentPhase() == MatchScript::Phase::Closed) CloseMatch(match);
}

void Relay::Release(RelaySession id, bool returning) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Match& match = *it->second.match;
  const int peer = it->second.peer;
  sessions_.erase(it);
  match.peers.erase(peer);
  for (const auto& [other, session] : match.peers) sessions_[session].link->PeerDisconnected(peer);
  match.script.Left(peer, returning);
  // Before a returning peer is back: what its leaving changed is the others' news, not its own.
  Flush(match);
}

void Relay::Flush(Match& match) {
  auto& outbox = match.script.Outbox();
  for (const auto& out : outbox) {
    for (const auto& [peer, session] : match.peers)
      if (out.peer == 0 || out.peer == peer) sessions_[session].link->Deliver(out.packet, wire::Delivery::Reliable);
  }
  outbox.clear();
  if (auto start = match.script.TakeStarted()) pendingStarts_.push_back(std::move(*start));
  if (auto results = match.script.TakeResults()) pendingResults_.push_back(std::move(*results));
}

void Relay::CloseMatch(Match& match) {
  for (const auto& [peer, id] : match.peers) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) continue;
    it->second.link->Closed();
    sessions_.erase(it);
  }
  match.peers.clear();
  for (const auto& token : match.tokens) tokens_.erase(token);
  matches_.erase(match.script.MatchId());
}

void Relay::Tick() {
  std::vector<MatchStart> starts;
  std::vector<MatchResults> results;
  MatchResultsListener* listener;
  {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_->NowMs();
    for (auto it = matches_.begin(); it != matches_.end();) {
      Match& match = *(it++)->second;
      match.script.Tick(now);
      Flush(match);
      if (match.script.CurrentPhase() == MatchScript::Phase::Closed) CloseMatch(match);
    }
    starts.swap(pendingStarts_);
    results.swap(pendingResults_);
    listener = listener_;
  }
  if (!listener) return;
  // A start before its results: the results draw on what the start booked.
  for (const auto& s : starts) listener->OnMatchStarted(s);
  for (const auto& r : results) listener->OnMatchResults(r);
}

void Relay::SetResultsListener(MatchResultsListener* listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
}

RelayCounters Relay::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::size_t Relay::MatchCount() const {
  std::lock_guard lock(mutex_);
  return matches_.size();
}

}  // namespace server
