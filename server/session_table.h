#pragma once
// The backend's sessions: a token per sign-in, ended by sign-out or after an
// idle time. The table is bounded: an account keeps only its newest few
// sessions, and a full table opens none for an account without one (it ends
// no other account's live session to make room).

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/server_clock.h"

namespace server {

struct SessionLimits {
  std::int64_t idleMs = 24LL * 60 * 60 * 1000;
  std::size_t maxSessions = 100000;
  std::size_t maxPerAccount = 4;
};

class SessionTable {
 public:
  // The clock measures idle time only; a monotonic one suits it best.
  SessionTable(std::shared_ptr<const Clock> clock, SessionLimits limits);

  // A new session of the account; its token. Nothing when the table is full
  // and the account has no session of its own to give way to it.
  std::optional<std::string> Open(const std::string& accountId);
  // Whether a session could be opened for an account that has none now.
  bool HasRoom();
  // The account of a live session, which counts as used now; nothing for an
  // unknown, ended or expired token.
  std::optional<std::string> Find(const std::string& token);
  // Ends the session; false when there was none.
  bool End(const std::string& token);
  std::size_t Size() const;

 private:
  struct Entry {
    std::string accountId;
    std::int64_t lastUsedMs;
    std::list<std::string>::iterator inUseOrder;
  };
  using Sessions = std::unordered_map<std::string, Entry>;

  void Erase(Sessions::iterator it);
  void ExpireIdle(std::int64_t nowMs);
  void NoteFull(std::int64_t nowMs);  // logs it, at most once a minute

  std::shared_ptr<const Clock> clock_;
  SessionLimits limits_;
  mutable std::mutex mutex_;
  Sessions sessions_;
  std::list<std::string> inUseOrder_;  // tokens, unused for longest first
  std::unordered_map<std::string, std::vector<std::string>> byAccount_;  // tokens, oldest first
  std::int64_t lastFullLogMs_ = 0;
  bool loggedFull_ = false;
};

}  // namespace server
