/*
 * Answers requests inside Send on the caller's thread, and forwards pushed messages for the
 * current player, whose id and callback the mutex guards.
 */
#include "platform/backend_transport.h"

namespace platform {

void InProcessTransport::Send(std::string request, ReplyCallback onReply) {
  std::string reply = handler_ ? handler_(request) : std::string();
  onReply(std::move(reply));
}

void InProcessTransport::SetMessageCallback(MessageCallback onMessage) {
  std::lock_guard lock(mutex_);
  onMessage_ = std::move(onMessage);
}

void InProcessTransport::SetPlayer(const std::string& playerId) {
  std::lock_guard lock(mutex_);
  player_ = playerId;
}

void InProcessTransport::Push(const std::string& playerId, std::string message) {
  // Called after the lock is released, so a callback may re-enter this transport without a
  // deadlock.
  MessageCallback callback;
  {
    std::lock_guard lock(mutex_);
    if (player_.empty() || playerId != player_) return;
    callback = onMessage_;
  }
  if (callback) callback(std::move(message));
}

}  // namespace platform
