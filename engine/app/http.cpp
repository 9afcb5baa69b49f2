#include "engine/app/http.h"

#include <curl/curl.h>

#include <thread>

namespace engine {

namespace {

void EnsureCurl() {
  static const bool ok = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)ok;
}

struct Sink {
  std::string* body;
  std::size_t limit;
  bool overflow = false;
};

std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

}  // namespace

std::optional<std::string> AbsoluteUrlScheme(std::string_view url) {
  if (url.empty()) return std::nullopt;
  CURLU* h = curl_url();
  if (!h) return std::nullopt;
  std::optional<std::string> result;
  const std::string text(url);
  // No scheme guessing: a relative address fails to parse.
  if (curl_url_set(h, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(h, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host)
      result = scheme;  // curl gives the scheme lower-cased
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(h);
  return result;
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) { return Get(std::move(url), {}); }

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url, Options options) {
  EnsureCurl();
  std::shared_ptr<HttpRequest> request(new HttpRequest(std::move(url), options));
  // The thread holds its own reference, so dropping the request is safe.
  std::thread([request] { request->Perform(); }).detach();
  return request;
}

void HttpRequest::Perform() {
  std::string body;
  std::string error;
  long status = 0;
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "cannot start a transfer";
  } else {
    Sink sink{&body, options_.maxBodyBytes};
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, options_.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https");
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (sink.overflow) {
      error = "response larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
    } else if (rc != CURLE_OK) {
      error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    } else if (status >= 400) {
      error = "HTTP/1.1 " + std::to_string(status);
    }
    curl_easy_cleanup(curl);
  }
  {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    error_ = std::move(error);
    status_ = status;
  }
  done_.store(true, std::memory_order_release);
}

std::string HttpRequest::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::string HttpRequest::Text() const {
  std::lock_guard lock(mutex_);
  return body_;
}

long HttpRequest::StatusCode() const {
  std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace engine
