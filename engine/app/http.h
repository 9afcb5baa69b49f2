#pragma once
// Asynchronous HTTP GET. The transfer runs on a worker thread; the main
// thread polls IsDone() (a routine can co_await WaitFor{request}).

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time/routine.h"

namespace engine {

// The lower-case scheme of an absolute address with a host, or nothing for
// a relative, hostless or unparsable one.
std::optional<std::string> AbsoluteUrlScheme(std::string_view url);

class HttpRequest final : public AsyncOperation {
 public:
  struct Options {
    long timeoutSeconds = 30;
    std::size_t maxBodyBytes = 8 * 1024 * 1024;  // larger bodies fail
    // Refuse anything but https, redirects included.
    bool httpsOnly = false;
    // Follow up to five redirects; off, a redirect is the answer.
    bool followRedirects = true;
  };

  // Starts a GET of url.
  static std::shared_ptr<HttpRequest> Get(std::string url);
  static std::shared_ptr<HttpRequest> Get(std::string url, Options options);

  bool IsDone() const override { return done_.load(std::memory_order_acquire); }
  // Valid once done: empty when the transfer succeeded.
  std::string Error() const;
  std::string Text() const;
  long StatusCode() const;
  const std::string& Url() const { return url_; }

 private:
  HttpRequest(std::string url, Options options) : url_(std::move(url)), options_(options) {}
  void Perform();

  std::string url_;
  Options options_;
  mutable std::mutex mutex_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  std::atomic<bool> done_{false};
};

}  // namespace engine
