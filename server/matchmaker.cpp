/*
 * Keeps the waiting players in waiting_, longest wait first, and turns them into matches. Enter
 * appends a ticket or refreshes one in place, Leave removes one, and Tick walks the list, takes
 * out the groups that are due and has a match created for each. Matches are made only in Tick, so
 * it has to be called repeatedly. The mutex guards waiting_ and placement_; the messages
 * FoundMessage builds go out through push_ after it is released.
 */
#include "server/matchmaker.h"

#include <algorithm>
#include <cmath>

#include "server/server_log.h"
#include "wire/rt_wire.h"

namespace server {

using nlohmann::json;

MatchmakingRules MatchmakingRules::FromJson(const json& data) {
  MatchmakingRules rules;
  // Zero passes; a negative, non-finite or non-numeric value leaves the default and is logged. A
  // missing key, or data that is no object, keeps the default silently. The contains() check must
  // come first, because operator[] on a const json requires the key to exist.
  auto read = [&](const char* key, double& out) {
    if (!data.is_object() || !data.contains(key)) return;
    const json& v = data[key];
    if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= 0)
      out = v.get<double>();
    else
      Log::Warning(std::string("MatchmakingRules: \"") + key + "\" is not a non-negative number; the default stays");
  };
  read("startWindow", rules.startWindow);
  read("windowGrowthPerSecond", rules.windowGrowthPerSecond);
  read("rivalsAfterSeconds", rules.rivalsAfterSeconds);
  return rules;
}

// The relay is held by reference and must outlive the matchmaker. A null clock falls back to the
// system clock.
Matchmaker::Matchmaker(Relay& relay, std::shared_ptr<const Clock> clock, MatchmakingRules rules, int relayPort,
                       Push push)
    : relay_(relay),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      rules_(rules),
      relayPort_(relayPort),
      push_(std::move(push)) {}

void Matchmaker::SetPlacement(Placement placement) {
  std::lock_guard lock(mutex_);
  placement_ = std::move(placement);
}

void Matchmaker::Enter(Seeker seeker) {
  std::lock_guard lock(mutex_);
  // Keeps one ticket per playerId. Entering again replaces the seeker but not sinceMs or the place
  // in the list, so the order by wait holds.
  for (Ticket& t : waiting_) {
    if (t.seeker.playerId != seeker.playerId) continue;
    t.seeker = std::move(seeker);
    return;
  }
  waiting_.push_back({std::move(seeker), clock_->NowMs()});
}

bool Matchmaker::Leave(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Ticket& t) { return t.seeker.playerId == playerId; });
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  return true;
}

std::size_t Matchmaker::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

// With a start of 100 and a growth of 50, a wait of 4000 ms gives 100 + 50 * 4 = 300.
double Matchmaker::Window(const Ticket& t, std::int64_t nowMs) const {
  return rules_.startWindow + rules_.windowGrowthPerSecond * static_cast<double>(nowMs - t.sinceMs) / 1000.0;
}

void Matchmaker::Tick() {
  struct Made {
    Placed placed;
    std::vector<Ticket> players;
  };
  // Filled under the lock and pushed after it, so a push callback may call back into the
  // matchmaker without deadlocking.
  std::vector<Made> made;
  {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_->NowMs();
    // The longest waiting player first; a pair matches when each lies in the
    // other's window, the closest skills first.
    for (std::size_t i = 0; i < waiting_.size();) {
      const Ticket& oldest = waiting_[i];
      std::vector<std::size_t> group = {i};
      std::vector<std::size_t> candidates;
      for (std::size_t j = i + 1; j < waiting_.size(); ++j) {
        const double gap = std::fabs(static_cast<double>(waiting_[j].seeker.skill - oldest.seeker.skill));
        if (gap <= Window(oldest, now) && gap <= Window(waiting_[j], now)) candidates.push_back(j);
      }
      std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
        return std::llabs(waiting_[a].seeker.skill - oldest.seeker.skill) <
               std::llabs(waiting_[b].seeker.skill - oldest.seeker.skill);
      });
      // The group already holds the oldest player, so at most kMaxPeer - 1 candidates join; the
      // others keep waiting.
      for (std::size_t j : candidates)
        if (group.size() < static_cast<std::size_t>(wire::kMaxPeer)) group.push_back(j);
      const bool full = group.size() == static_cast<std::size_t>(wire::kMaxPeer);
      const bool waitedEnough = now - oldest.sinceMs >= std::llround(rules_.rivalsAfterSeconds * 1000.0);
      if (!full && !waitedEnough) {
        ++i;
        continue;
      }
      // Peer ids in the order of the wait.
      std::sort(group.begin(), group.end());
      Made m;
      std::vector<std::string> ids;
      for (std::size_t k : group) {
        m.players.push_back(waiting_[k]);
        ids.push_back(waiting_[k].seeker.playerId);
      }
      // Erasing from the back keeps the smaller indices valid. The next ticket slides into place
      // i, so i does not advance; the reference oldest must not be used from here on.
      for (auto k = group.rbegin(); k != group.rend(); ++k) waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(*k));
      // Runs with mutex_ held, so a placement must not call the matchmaker.
      if (placement_)
        m.placed = placement_(ids);
      else
        m.placed.match = relay_.CreateMatch(ids);
      Log::Info("Matchmaker: match " + m.placed.match.matchId + " with " + std::to_string(ids.size()) + " player(s)");
      made.push_back(std::move(m));
    }
  }
  if (!push_) return;
  for (const Made& m : made)
    for (std::size_t k = 0; k < m.players.size(); ++k) push_(m.players[k].seeker.playerId, FoundMessage(m.placed, m.players, k));
}

// Recipients of one match get the same participants; host and accessToken are those of self. The
// tokens must be in the order of the ids the match was created with, and at() throws when there
// are too few.
json Matchmaker::FoundMessage(const Placed& placed, const std::vector<Ticket>& players, std::size_t self) const {
  const Relay::NewMatch& match = placed.match;
  json participants = json::array();
  for (std::size_t k = 0; k < players.size(); ++k) {
    const Seeker& s = players[k].seeker;
    json data = {{"ELO", s.elo}, {"LAST_MATCHES", s.lastMatches.is_array() ? s.lastMatches : json::array()}};
    if (!s.country.empty()) data["LOCATION"] = {{"country", s.country}};
    participants.push_back({{"id", s.playerId},
                            {"displayName", s.displayName},
                            {"peerId", static_cast<int>(k) + 1},
                            {"scriptData", std::move(data)}});
  }
  return json{{"@class", "MatchFoundMessage"},
              {"matchShortCode", kOnlineMatchShortCode},
              {"matchId", match.matchId},
              {"host", players[self].seeker.relayHost},
              {"port", placed.port > 0 ? placed.port : relayPort_.load()},
              {"accessToken", match.tokens.at(self)},
              {"participants", std::move(participants)}};
}

}  // namespace server
