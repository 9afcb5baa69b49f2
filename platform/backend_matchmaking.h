#pragma once
// The backend client's matchmaking request. A found match arrives later as
// the pushed "MatchFoundMessage" (see server/matchmaker.h for its fields).

#include <cstdint>
#include <string>

#include "platform/backend_client.h"

namespace platform {

class MatchmakingResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
};

class MatchmakingRequest : public BackendRequest {
 public:
  explicit MatchmakingRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "MatchmakingRequest") {}
  MatchmakingRequest& SetMatchShortCode(std::string code) { return Set("matchShortCode", code), *this; }
  MatchmakingRequest& SetSkill(std::int64_t skill) { return Set("skill", skill), *this; }
  // "cancel" ends the wait.
  MatchmakingRequest& SetAction(std::string action) { return Set("action", action), *this; }
  void Send(std::function<void(const MatchmakingResponse&)> handler) const { SendAs(body_, handler); }
};

}  // namespace platform
