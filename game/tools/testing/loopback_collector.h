#pragma once
// A tiny HTTP collector on 127.0.0.1 for the remote log's tests: it keeps
// the target ("/path?query") of every GET it gets and answers each with an
// empty 200, or 500 while failing.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tools::Testing {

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
  std::thread thread_;
};

}  // namespace Tools::Testing
