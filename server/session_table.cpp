/*
 * Keeps the live sessions in three structures that change together under one mutex: a map from
 * token to entry, a list ordered by last use, and each account's tokens in order of opening. Open,
 * HasRoom and Find first drop idle sessions from the front of the list, so they count and look up
 * what is left. Sessions leave only through Erase, and the private helpers expect the caller to
 * hold the lock.
 */
#include "server/session_table.h"

#include <algorithm>

#include "server/random_text.h"
#include "server/server_log.h"

namespace server {

namespace {
constexpr std::size_t kTokenBytes = 24;
constexpr std::int64_t kFullLogEveryMs = 60 * 1000;
}  // namespace

SessionTable::SessionTable(std::shared_ptr<const Clock> clock, SessionLimits limits)
    : clock_(std::move(clock)), limits_(limits) {
  // With zero sessions allowed, Open would refuse every account.
  if (limits_.maxSessions == 0) limits_.maxSessions = 1;
  if (limits_.maxPerAccount == 0) limits_.maxPerAccount = 1;
}

void SessionTable::Erase(Sessions::iterator it) {
  auto owner = byAccount_.find(it->second.accountId);
  if (owner != byAccount_.end()) {
    auto& tokens = owner->second;
    tokens.erase(std::remove(tokens.begin(), tokens.end(), it->first), tokens.end());
    // An account without tokens loses its entry, so Open can take front() of any entry it finds.
    if (tokens.empty()) byAccount_.erase(owner);
  }
  inUseOrder_.erase(it->second.inUseOrder);
  sessions_.erase(it);
}

void SessionTable::ExpireIdle(std::int64_t nowMs) {
  while (!inUseOrder_.empty()) {
    // Find moves a used token to the back, so the first one still within the limit ends the scan.
    // With idleMs 1000, a session last used at 5000 goes once the clock reads 6000.
    auto it = sessions_.find(inUseOrder_.front());
    if (nowMs - it->second.lastUsedMs < limits_.idleMs) break;
    Erase(it);
  }
}

std::optional<std::string> SessionTable::Open(const std::string& accountId) {
  const std::int64_t now = clock_->NowMs();
  std::string token = RandomHex(kTokenBytes);
  std::lock_guard lock(mutex_);
  ExpireIdle(now);
  auto mine = byAccount_.find(accountId);
  // Looked up again each round, because Erase removes the account's entry along with its last
  // token.
  for (; mine != byAccount_.end() && mine->second.size() >= limits_.maxPerAccount; mine = byAccount_.find(accountId))
    Erase(sessions_.find(mine->second.front()));
  if (sessions_.size() >= limits_.maxSessions) {
    // Only the account's own oldest session gives way; no other account's.
    if (mine == byAccount_.end()) {
      NoteFull(now);
      return std::nullopt;
    }
    Erase(sessions_.find(mine->second.front()));
  }
  inUseOrder_.push_back(token);
  sessions_.emplace(token, Entry{accountId, now, std::prev(inUseOrder_.end())});
  byAccount_[accountId].push_back(token);
  return token;
}

bool SessionTable::HasRoom() {
  const std::int64_t now = clock_->NowMs();
  std::lock_guard lock(mutex_);
  ExpireIdle(now);
  if (sessions_.size() < limits_.maxSessions) return true;
  NoteFull(now);
  return false;
}

void SessionTable::NoteFull(std::int64_t nowMs) {
  // loggedFull_ lets the first warning through even when the clock itself still reads less than a
  // minute.
  if (loggedFull_ && nowMs - lastFullLogMs_ < kFullLogEveryMs) return;
  Log::Warning("SessionTable: " + std::to_string(sessions_.size()) +
               " sessions open, the most it holds; sign-ins of accounts without one are refused until some end");
  loggedFull_ = true;
  lastFullLogMs_ = nowMs;
}

std::optional<std::string> SessionTable::Find(const std::string& token) {
  const std::int64_t now = clock_->NowMs();
  std::lock_guard lock(mutex_);
  ExpireIdle(now);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  it->second.lastUsedMs = now;
  // Splicing moves the node itself, so the iterator kept in the entry stays valid.
  inUseOrder_.splice(inUseOrder_.end(), inUseOrder_, it->second.inUseOrder);
  return it->second.accountId;
}

bool SessionTable::End(const std::string& token) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return false;
  Erase(it);
  return true;
}

std::size_t SessionTable::Size() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace server
