#pragma once
// Test-only: a bad network between one UDP client and one UDP server on
// 127.0.0.1. The link delays, drops and reorders datagrams by a seeded
// schedule, and cuts both ways for as long as a test asks. It runs on its own
// thread and stops on its own after `lifetime`, so a test cannot hang on it.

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
    back_ = Bound(0);
    server_ = Address(serverPort);
    if (front_ >= 0 && back_ >= 0) thread_ = std::thread([this] { Run(); });
  }
  ~LossyLink() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (front_ >= 0) ::close(front_);
    if (back_ >= 0) ::close(back_);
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
    std::vector<std::uint8_t> bytes;
  };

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

  void Take(int fd, bool toServer, Clock::time_point now) {
    std::uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t n = sizeof from;
    const auto got = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
    if (got < 0) return;
    if (!toServer && (from.sin_port != server_.sin_port)) return;
    if (toServer) {
      client_ = from;
      haveClient_ = true;
    }
    std::uniform_real_distribution<double> chance(0, 1);
    if (CutNow(now) || chance(random_) < options_.dropRate) {
      ++dropped_;
      return;
    }
    const int jitter = options_.jitterMs > 0 ? std::uniform_int_distribution<int>(0, options_.jitterMs)(random_) : 0;
    const auto due = now + std::chrono::milliseconds(options_.delayMs + jitter);
    queue_.emplace(due, Datagram{toServer, std::vector<std::uint8_t>(buffer, buffer + got)});
  }

  void Run() {
    const auto end = Clock::now() + options_.lifetime;
    while (!stop_ && Clock::now() < end) {
      pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
      ::poll(fds, 2, 1);
      const auto now = Clock::now();
      if (fds[0].revents & POLLIN) Take(front_, true, now);
      if (fds[1].revents & POLLIN) Take(back_, false, now);
      const bool cut = CutNow(now);
      while (!queue_.empty() && queue_.begin()->first <= now) {
        const Datagram& d = queue_.begin()->second;
        if (cut) {
          ++dropped_;
        } else if (d.toServer) {
          ::sendto(back_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
        } else if (haveClient_) {
          ::sendto(front_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&client_),
                   sizeof client_);
        }
        queue_.erase(queue_.begin());
      }
    }
  }

  LossyLinkOptions options_;
  std::mt19937 random_;
  int front_ = -1, back_ = -1;
  sockaddr_in server_{}, client_{};
  bool haveClient_ = false;
  std::multimap<Clock::time_point, Datagram> queue_;
  std::mutex mutex_;
  Clock::time_point cutUntil_{};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace platform::testing
