#pragma once
// A tiny HTTP collector on 127.0.0.1 for the remote log: the tutorial
// demonstration of a debug build points the log at one, and the tests do.
// It keeps the target ("/path?query") of every GET it gets and answers each
// with an empty 200, or 500 while failing. A build without the developer
// tools has none; the program tests, which check that such a build sends
// nothing, build their own (GLORP_LOOPBACK_COLLECTOR).

#if GLORP_DEBUG_TOOLS || GLORP_LOOPBACK_COLLECTOR

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tools {

class LoopbackCollector {
 public:
  LoopbackCollector();
  ~LoopbackCollector();
  LoopbackCollector(const LoopbackCollector&) = delete;
  LoopbackCollector& operator=(const LoopbackCollector&) = delete;

  bool Ok() const { return port_ != 0; }
  // "http://127.0.0.1:<port>/log".
  std::string Url() const;
  void SetFailing(bool failing) { failing_ = failing; }
  // Answers 302 to location instead; empty: answers as before.
  void SetRedirect(std::string location);

  std::vector<std::string> Requests() const;
  std::size_t Count() const;

 private:
  void Serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> failing_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::string redirect_;
  std::thread thread_;
};

}  // namespace Tools

#endif  // GLORP_DEBUG_TOOLS || GLORP_LOOPBACK_COLLECTOR
