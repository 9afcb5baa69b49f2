#include "engine/app/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <string>
#include <thread>
#include <type_traits>

#include "engine/app/log.h"

namespace engine {

namespace {

// Each function of libcurl the engine calls: the member that holds it, its name.
#define GLORP_CURL_FUNCTIONS(X)                                                                    \
  X(global_init, curl_global_init) X(easy_init, curl_easy_init) X(easy_setopt, curl_easy_setopt)   \
  X(easy_perform, curl_easy_perform) X(easy_getinfo, curl_easy_getinfo)                           \
  X(easy_strerror, curl_easy_strerror) X(easy_cleanup, curl_easy_cleanup) X(url, curl_url)        \
  X(url_set, curl_url_set) X(url_get, curl_url_get) X(url_cleanup, curl_url_cleanup) X(free, curl_free)

// libcurl, loaded at its first use rather than with the program: only the
// remote settings use it, and loading it (with the libraries it brings)
// cost every start several milliseconds.
struct Curl {
#define GLORP_CURL_MEMBER(member, name) decltype(&::name) member = nullptr;
  GLORP_CURL_FUNCTIONS(GLORP_CURL_MEMBER)
#undef GLORP_CURL_MEMBER
  std::string missing;  // why it cannot be used; empty when it can
};

const Curl& TheCurl() {
  static const Curl curl = [] {
    Curl c;
    // Kept for the process's life.
    void* library = ::dlopen(GLORP_LIBCURL_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      c.missing = std::string("cannot load ") + GLORP_LIBCURL_SONAME + ": " + (why ? why : "unknown reason");
    }
    auto find = [&](auto& function, const char* name) {
      if (!c.missing.empty()) return;
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      if (!function) c.missing = std::string(GLORP_LIBCURL_SONAME) + " has no " + name;
    };
#define GLORP_CURL_FIND(member, name) find(c.member, #name);
    GLORP_CURL_FUNCTIONS(GLORP_CURL_FIND)
#undef GLORP_CURL_FIND
    if (c.missing.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.missing = "libcurl did not start";
    if (!c.missing.empty()) Log::Error("HTTP: " + c.missing + "; no request or address check can be made");
    return c;
  }();
  return curl;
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
  const Curl& curl = TheCurl();
  if (!curl.missing.empty()) return std::nullopt;
  CURLU* h = curl.url();
  if (!h) return std::nullopt;
  std::optional<std::string> result;
  const std::string text(url);
  // No scheme guessing: a relative address fails to parse.
  if (curl.url_set(h, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl.url_get(h, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl.url_get(h, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host)
      result = scheme;  // curl gives the scheme lower-cased
    curl.free(scheme);
    curl.free(host);
  }
  curl.url_cleanup(h);
  return result;
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url) { return Get(std::move(url), {}); }

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string url, Options options) {
  TheCurl();  // loaded and started here, on the caller's thread
  std::shared_ptr<HttpRequest> request(new HttpRequest(std::move(url), options));
  // The thread holds its own reference, so dropping the request is safe.
  std::thread([request] { request->Perform(); }).detach();
  return request;
}

void HttpRequest::Perform() {
  std::string body;
  std::string error;
  long status = 0;
  const Curl& api = TheCurl();
  CURL* curl = api.missing.empty() ? api.easy_init() : nullptr;
  if (!api.missing.empty()) {
    error = api.missing;
  } else if (!curl) {
    error = "cannot start a transfer";
  } else {
    Sink sink{&body, options_.maxBodyBytes};
    char errbuf[CURL_ERROR_SIZE] = {};
    // The arguments' types are the ones libcurl documents for each option.
    api.easy_setopt(curl, CURLOPT_URL, url_.c_str());
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options_.followRedirects ? 1L : 0L);
    api.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    api.easy_setopt(curl, CURLOPT_TIMEOUT, options_.timeoutSeconds);
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https,file");
    api.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, options_.httpsOnly ? "https" : "http,https");
    CURLcode rc = api.easy_perform(curl);
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (sink.overflow) {
      error = "response larger than " + std::to_string(options_.maxBodyBytes) + " bytes";
    } else if (rc != CURLE_OK) {
      error = errbuf[0] ? errbuf : api.easy_strerror(rc);
    } else if (status >= 400) {
      error = "HTTP/1.1 " + std::to_string(status);
    }
    api.easy_cleanup(curl);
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
