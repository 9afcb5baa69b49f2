#pragma once
// How the backend client reaches its backend: request text out, reply text
// back (once per request), and messages the backend pushes to the signed-in
// player. Replies and messages may arrive on any thread and even inside Send;
// the client queues them and hands them to the game from its per-frame pump.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Transport {
 public:
  using ReplyCallback = std::function<void(std::string reply)>;
  using MessageCallback = std::function<void(std::string message)>;

  virtual ~Transport() = default;
  virtual void Send(std::string request, ReplyCallback onReply) = 0;
  virtual void SetMessageCallback(MessageCallback onMessage) = 0;
  // The player the session now belongs to ("" when signed out).
  virtual void SetPlayer(const std::string& playerId) { (void)playerId; }
  // Called once a frame by the client's pump, on the main thread.
  virtual void Poll() {}
};

// Calls a backend living in this process. The handler is the backend's
// request-text entry; the backend's message sink calls Push.
class InProcessTransport : public Transport {
 public:
  using Handler = std::function<std::string(std::string_view request)>;

  explicit InProcessTransport(Handler handler) : handler_(std::move(handler)) {}
  // Work of the backend that runs with the game's frames (matchmaking, the relay).
  void SetPoll(std::function<void()> poll) { poll_ = std::move(poll); }
  void Poll() override {
    if (poll_) poll_();
  }

  void Send(std::string request, ReplyCallback onReply) override;
  void SetMessageCallback(MessageCallback onMessage) override;
  void SetPlayer(const std::string& playerId) override;
  // Forwards a pushed message when it is meant for the signed-in player.
  void Push(const std::string& playerId, std::string message);

 private:
  Handler handler_;
  std::function<void()> poll_;
  std::mutex mutex_;
  MessageCallback onMessage_;
  std::string player_;
};

}  // namespace platform
