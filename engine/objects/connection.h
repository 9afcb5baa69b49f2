#pragma once
// A connection of a handler to a signal or to the bus, owned by whoever
// listens: it disconnects when it is destroyed (or Disconnect is called),
// so a listener that keeps its connections can never be left behind. A
// component keeps its connections with Component::Keep and they go when it
// is destroyed.

#include <functional>
#include <utility>

namespace engine {

class Connection {
 public:
  Connection() = default;
  explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
  Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      Disconnect();
      disconnect_ = std::exchange(other.disconnect_, {});
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  // Removes the handler; a second call, or one after the signal is gone,
  // does nothing.
  void Disconnect() {
    if (auto d = std::exchange(disconnect_, {})) d();
  }
  // Whether this still holds a handler it has not disconnected.
  bool Connected() const { return static_cast<bool>(disconnect_); }
  // Forgets the handler without disconnecting it: it stays for as long as
  // the signal lives, still never called once its owner is destroyed.
  void Release() { disconnect_ = {}; }

 private:
  std::function<void()> disconnect_;
};

}  // namespace engine
