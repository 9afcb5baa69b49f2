#pragma once
// Test-only: a bad network between UDP clients and one UDP server on
// 127.0.0.1. The link delays, drops and reorders datagrams by a seeded
// schedule, and cuts both ways for as long as a test asks. Like a home
// router, it gives each client address (a new client socket: a new one) an
// outside socket of its own, so the server tells a client's connections
// apart. It runs on its own thread and stops on its own after `lifetime`, so
// a test cannot hang on it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace platform::testing {

struct LossyLinkOptions {
  std::uint32_t seed = 1;
  int delayMs = 0;      // each way
  int jitterMs = 0;     // extra delay up to this, drawn per datagram: reorders
  double dropRate = 0;  // of each datagram, each way
  std::chrono::seconds lifetime{90};
};

class LossyLink {
 public:
  using Clock = std::chrono::steady_clock;

  LossyLink(int serverPort, LossyLinkOptions options) : options_(options), random_(options.seed) {
    front_ = Bound(0);
    server_ = Address(serverPort);
    if (front_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~LossyLink() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (front_ >= 0) ::close(front_);
    for (const Outside& o : outside_) ::close(o.fd);
  }
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  // Where the client connects instead of the server; 0 when the link did not start.
  int Port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (front_ < 0 || ::getsockname(front_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
    return ntohs(a.sin_port);
  }
  // Nothing passes either way for this long, from now; what was on its way is lost too.
  void Cut(std::chrono::milliseconds length) {
    std::lock_guard lock(mutex_);
    cutUntil_ = Clock::now() + length;
  }
  std::uint64_t Dropped() const { return dropped_; }

 private:
  struct Datagram {
    bool toServer;
    std::size_t client;  // its index in outside_
    std::vector<std::uint8_t> bytes;
  };
  // A client's address and the socket the server sees it from.
  struct Outside {
    sockaddr_in client;
    int fd;
  };
  static constexpr std::size_t kMaxClients = 16;

  static sockaddr_in Address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static int Bound(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    const sockaddr_in a = Address(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  bool CutNow(Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return now < cutUntil_;
  }

  // The outside socket of a client address, made on its first datagram; none past the bound.
  std::optional<std::size_t> OutsideOf(const sockaddr_in& from) {
    for (std::size_t i = 0; i < outside_.size(); ++i)
      if (outside_[i].client.sin_port == from.sin_port && outside_[i].client.sin_addr.s_addr == from.sin_addr.s_addr)
        return i;
    if (outside_.size() >= kMaxClients) return std::nullopt;
    const int fd = Bound(0);
    if (fd < 0) return std::nullopt;
    outside_.push_back({from, fd});
    return outside_.size() - 1;
  }

  void Take(int fd, bool toServer, std::size_t client, Clock::time_point now) {
    std::uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t n = sizeof from;
    const auto got = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
    if (got < 0) return;
    if (!toServer && (from.sin_port != server_.sin_port)) return;
    if (toServer) {
      const auto outside = OutsideOf(from);
      if (!outside) return;
      client = *outside;
    }
    std::uniform_real_distribution<double> chance(0, 1);
    if (CutNow(now) || chance(random_) < options_.dropRate) {
      ++dropped_;
      return;
    }
    const int jitter = options_.jitterMs > 0 ? std::uniform_int_distribution<int>(0, options_.jitterMs)(random_) : 0;
    const auto due = now + std::chrono::milliseconds(options_.delayMs + jitter);
    queue_.emplace(due, Datagram{toServer, client, std::vector<std::uint8_t>(buffer, buffer + got)});
  }

  void Run() {
    const auto end = Clock::now() + options_.lifetime;
    while (!stop_ && Clock::now() < end) {
      std::vector<pollfd> fds = {{front_, POLLIN, 0}};
      for (const Outside& o : outside_) fds.push_back({o.fd, POLLIN, 0});
      ::poll(fds.data(), fds.size(), 1);
      const auto now = Clock::now();
      if (fds[0].revents & POLLIN) Take(front_, true, 0, now);
      for (std::size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) Take(fds[i].fd, false, i - 1, now);
      const bool cut = CutNow(now);
      while (!queue_.empty() && queue_.begin()->first <= now) {
        const Datagram& d = queue_.begin()->second;
        const Outside& o = outside_[d.client];
        if (cut) {
          ++dropped_;
        } else if (d.toServer) {
          ::sendto(o.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
        } else {
          ::sendto(front_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&o.client),
                   sizeof o.client);
        }
        queue_.erase(queue_.begin());
      }
    }
  }

  LossyLinkOptions options_;
  std::mt19937 random_;
  int front_ = -1;
  sockaddr_in server_{};
  std::vector<Outside> outside_;
  std::multimap<Clock::time_point, Datagram> queue_;
  std::mutex mutex_;
  Clock::time_point cutUntil_{};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace platform::testing
