/*
 * A background thread takes one connection at a time from a loopback socket, reads a request head,
 * keeps its target and sends a fixed reply before closing. The constructor starts that thread only
 * once the port is known, and the destructor joins it before closing the listener it polls.
 * Callers and the thread share the kept targets and the redirect under one mutex; the stop and
 * failing flags are atomics.
 */
#include "game/tools/loopback_collector.h"

#if GLORP_DEBUG_TOOLS || GLORP_LOOPBACK_COLLECTOR

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace Tools {

LoopbackCollector::LoopbackCollector() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back for Url().
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    // The port stays 0, so Ok() is false, and -1 keeps the destructor from closing the descriptor
    // a second time.
    listener_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

LoopbackCollector::~LoopbackCollector() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

std::string LoopbackCollector::Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/log"; }

void LoopbackCollector::SetRedirect(std::string location) {
  std::lock_guard lock(mutex_);
  redirect_ = std::move(location);
}

std::vector<std::string> LoopbackCollector::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackCollector::Count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void LoopbackCollector::Serve() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 20 ms limit lets an idle thread notice stop_ soon, so the destructor's join is short.
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string head;
    char buffer[4096];
    // One request head, read for at most two seconds.
    for (int tries = 0; tries < 100 && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536; ++tries) {
      pollfd readable{client, POLLIN, 0};
      if (::poll(&readable, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    // "GET <target> HTTP/1.1"
    const std::size_t first = line.find(' ');
    // For "GET /log?m=a HTTP/1.1" the spaces are at 3 and 12, so the 8 characters from 4 are kept.
    // A line with fewer than two spaces is answered but not kept.
    const std::size_t last = line.rfind(' ');
    std::string redirect;
    {
      // The target is stored before the answer goes out, so a client that has its answer is
      // already counted.
      std::lock_guard lock(mutex_);
      if (first != std::string::npos && last > first) requests_.push_back(line.substr(first + 1, last - first - 1));
      redirect = redirect_;
    }
    const std::string answer =
        !redirect.empty() ? "HTTP/1.1 302 Found\r\nLocation: " + redirect + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
        : failing_        ? "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                          : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(client);
  }
}

}  // namespace Tools

#endif  // GLORP_DEBUG_TOOLS || GLORP_LOOPBACK_COLLECTOR
