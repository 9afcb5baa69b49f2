#pragma once
// The backend as a test plays it.

#include <string>
#include <utility>
#include <vector>

#include "platform/backend_transport.h"

namespace platform {

// A transport a test answers by hand; it records every request in order.
class ScriptedTransport : public Transport {
 public:
  struct Pending {
    std::string request;
    ReplyCallback onReply;
  };

  void Send(std::string request, ReplyCallback onReply) override;
  void SetMessageCallback(MessageCallback onMessage) override { onMessage_ = std::move(onMessage); }
  void SetPlayer(const std::string& playerId) override { player = playerId; }

  // Answers the oldest unanswered request; false when none is waiting.
  bool Reply(std::string reply);
  void Push(std::string message) {
    if (onMessage_) onMessage_(std::move(message));
  }

  std::vector<std::string> sent;  // every request text, in order
  std::vector<Pending> pending;   // requests not answered yet
  std::string player;

 private:
  MessageCallback onMessage_;
};

}  // namespace platform
