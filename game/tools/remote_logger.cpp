/*
 * Sends the program's log lines to a collector over HTTP, in debug-tools builds only. A log
 * listener encodes the lines and puts them in a static, bounded queue under a mutex, on whichever
 * thread logs. A coroutine on the main thread empties that queue, packing several entries into the
 * query of one GET request at a time. Awake has to accept the address and load the id before
 * capture and sending start. Disable stops both but keeps the queue, so a later Enable carries on
 * with what is left.
 */
#include "game/tools/remote_logger.h"

#if GLORP_DEBUG_TOOLS

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "engine/app/http.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "platform/build_settings.h"

namespace {

struct Entry {
  // Already percent-encoded, so Send can measure an entry against the request limit by its plain
  // size.
  std::string encoded;
  bool retried = false;  // a failed batch goes back once
};

// Static for the whole run, as the queue outlives any one logger. The queue
// is reached from the log's notice, on whichever thread logs.
struct Shared {
  // Guards logs and dropped, which Hear changes on the logging thread while Send drains them on
  // the main one.
  std::mutex mutex;
  std::deque<Entry> logs;
  // Entries lost since the last notice; Send reports the number and sets it back to zero.
  std::size_t dropped = 0;
  bool isEnable = false;
  RemoteLogger* instance = nullptr;  // main thread only
  bool inFlight = false;             // main thread only
  // Keeps a refused address from being reported again by later loggers, until ResetShared clears
  // it.
  bool addressLogged = false;
};

Shared& TheShared() {
  static Shared shared;
  return shared;
}

// Set while the logger logs: its own lines are never queued.
thread_local bool t_own = false;

// The flag is per thread, so lines that other threads log during this call are still captured.
void Own(engine::LogLevel level, const std::string& text) {
  t_own = true;
  engine::Log::Write(level, text);
  t_own = false;
}

// Drops the oldest entries past the bound, under the lock.
void Trim(Shared& s) {
  // A loop, because a failed batch put back by Send can exceed the bound by several entries at
  // once.
  while (s.logs.size() > RemoteLogger::kMaxQueued) {
    s.logs.pop_front();
    ++s.dropped;
  }
}

// Gives a character's length from its first byte: 0xe2 gives 3. Stray continuation bytes and
// values from 0xf8 up count as 1, so Encode still moves forward on malformed text.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xf0 && lead <= 0xf7) return 4;
  if (lead >= 0xe0) return lead <= 0xef ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

// Compares text and numbers only and looks up no name. The IPv4 form needs four numeric parts with
// 127 as the first; IPv6 is recognised only in the short bracketed spelling.
bool IsLoopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || host == "[::1]") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) != 1) return false;
  return (ntohl(v4.s_addr) >> 24) == 127;
}

}  // namespace

RemoteLogger* RemoteLogger::Create(std::string url) {
  engine::GameObject* go = engine::GameObject::Create("RemoteLogger");
  // The object is inactive while the component is added, so that the address is set before Awake
  // reads it.
  go->SetActive(false);
  auto* logger = go->AddComponent<RemoteLogger>();
  logger->googleScriptUrl = std::move(url);
  go->SetActive(true);
  return logger;
}

RemoteLogger* RemoteLogger::Instance() {
  Shared& s = TheShared();
  if (s.instance) return s.instance;
  if (auto* found = engine::World::Get().FindObjectOfType<RemoteLogger>(true)) return found;
  Create(platform::BuildSettings::Current().remoteLogUrl);
  // Awake stores the new logger in s.instance, so the result is read from there and may still be
  // null, which Enable checks for.
  return s.instance;
}

void RemoteLogger::Enable() {
  RemoteLogger* self = Instance();
  if (!self || !self->usable_ || !engine::Application::IsDebugBuild()) return;
  // If Instance has just created the logger, Awake has already started both parts: this test and
  // the sending_ flag keep them from starting twice.
  if (!TheShared().isEnable) self->StartCapture();
  self->StartSending(false);
}

void RemoteLogger::Disable() {
  Shared& s = TheShared();
  s.isEnable = false;
  if (RemoteLogger* self = s.instance) {
    self->listener_.Reset();
    self->StopAllRoutines();
    // Without this, StartSending would take the stopped coroutine for a running one and a later
    // Enable would send nothing.
    self->sending_ = false;
    s.inFlight = false;  // a request stopped on its way is not waited for
  }
  Own(engine::LogLevel::Info, "Remote Logger - Disabled");
}

bool RemoteLogger::IsEnabled() { return TheShared().isEnable; }

// Checks run from cheap to specific, and the first that fails supplies the reason. A query or
// fragment is refused because RequestStart appends its own "?deviceId=". An https address passes
// once its scheme is known; only plain http has its host examined.
bool RemoteLogger::UsableAddress(std::string_view url, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (url.empty()) return refuse("it is empty");
  if (url.size() > kMaxAddressBytes) return refuse("it is longer than 2 KiB");
  if (url.find_first_of("?#") != std::string_view::npos) return refuse("it has a query or fragment");
  const std::optional<std::string> scheme = engine::AbsoluteUrlScheme(url);
  if (!scheme) return refuse("it is not an absolute address");
  if (*scheme == "https") return true;
  if (*scheme != "http") return refuse("it is neither https nor http");
  std::string_view rest = url.substr(url.find("://") + 3);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  // A user part could hold a colon, and the cut at the first colon below would then take the user
  // for the host.
  if (authority.find('@') != std::string_view::npos) return refuse("it names a user");
  std::string_view host = authority;
  if (host.starts_with('[')) {
    // An IPv6 host contains colons itself, so it ends at the bracket. If the closing bracket is
    // absent, npos + 1 wraps to 0 and the empty host is refused.
    host = host.substr(0, host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  if (!IsLoopbackHost(std::string(host))) return refuse("plain http goes to a loopback address only");
  return true;
}

// Stops at the first character whose encoded form would pass maxBytes. A two-byte character such
// as c3 a9 becomes "%c3%a9", six bytes, so with five left it is dropped whole and the text ends
// there.
std::string RemoteLogger::Encode(std::string_view entry, std::size_t maxBytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t i = 0;
  while (i < entry.size()) {
    // The lead byte may promise more bytes than the text still has; the minimum keeps the inner
    // loop inside it.
    const std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(entry[i])), entry.size() - i);
    std::string piece;
    for (std::size_t k = i; k < i + length; ++k) {
      const unsigned char c = static_cast<unsigned char>(entry[k]);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        piece += static_cast<char>(c);
      } else if (c == ' ') {
        piece += '+';
      } else {
        piece += '%';
        piece += kHex[c >> 4];
        piece += kHex[c & 0xf];
      }
    }
    if (out.size() + piece.size() > maxBytes) break;  // whole characters only
    out += piece;
    i += length;
  }
  return out;
}

std::string RemoteLogger::Decode(std::string_view encoded) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) >= 0 && hex(encoded[i + 2]) >= 0) {
      out += static_cast<char>(hex(encoded[i + 1]) * 16 + hex(encoded[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Returns the stored id if it is exactly 32 hex digits, and otherwise makes and stores a new one.
// The digits go into the address unescaped, so anything else in the file is not used.
std::string RemoteLogger::LoadOrCreateLogId(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "remote_log_id";
  {
    std::ifstream in(file);
    std::string kept;
    if (in >> kept && kept.size() == 32 &&
        std::all_of(kept.begin(), kept.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      return kept;
  }
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int word = 0; word < 4; ++word) {
    const unsigned value = random();
    // Eight hex digits per word, highest first and with leading zeros, so four words give the 32
    // characters that the check above expects.
    for (int shift = 28; shift >= 0; shift -= 4) id += kHex[(value >> shift) & 0xf];
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream out(file, std::ios::trunc);
  out << id << '\n';
  // Flushing brings a write error to light here, including one caused by a folder that could not
  // be created. The id is still used for this run.
  if (!out.flush())
    Own(engine::LogLevel::Warning, "Remote Logger - cannot keep its id in " + file.string() +
                                       "; this run's id is new");
  return id;
}

std::size_t RemoteLogger::Queued() {
  Shared& s = TheShared();
  std::lock_guard lock(s.mutex);
  return s.logs.size();
}

// inFlight covers entries that Send has taken off the queue, so an empty queue alone does not
// count as idle.
bool RemoteLogger::Idle() {
  Shared& s = TheShared();
  std::lock_guard lock(s.mutex);
  return s.logs.empty() && !s.inFlight;
}

void RemoteLogger::ResetShared() {
  Shared& s = TheShared();
  std::lock_guard lock(s.mutex);
  s.logs.clear();
  s.dropped = 0;
  s.isEnable = false;
  s.addressLogged = false;
  s.inFlight = false;
}

void RemoteLogger::Awake() {
  Shared& s = TheShared();
  if (s.instance && s.instance != this) {
    // One logger drains the queue; a second one leaves.
    Own(engine::LogLevel::Info, "Remote Logger - a second logger removes itself");
    engine::Destroy(this);
    return;
  }
  // Set before the address is checked, so a logger with a refused address still holds the place
  // and Instance does not create another.
  s.instance = this;
  engine::DontDestroyOnLoad(gameObject());
  // A build without the developer tools has no logger; one made to look
  // like it (a test) queues and sends nothing.
  if (!engine::Application::IsDebugBuild()) return;
  std::string why;
  usable_ = UsableAddress(googleScriptUrl, &why);
  if (!usable_) {
    if (!s.addressLogged) {
      s.addressLogged = true;
      Own(engine::LogLevel::Error, googleScriptUrl.empty()
                                       ? "Remote Logger - Error: Google Script Url is empty"
                                       : "Remote Logger - Error: the collector address is refused (" + why +
                                             "); nothing is sent");
    }
    return;
  }
  // Comes after the address check, so a refused address leaves no id file, and before sending,
  // which puts the id in its requests.
  deviceId_ = LoadOrCreateLogId(engine::Application::DataPath());
  StartCapture();
  StartSending(true);
}

void RemoteLogger::OnDestroy() {
  Shared& s = TheShared();
  // A second logger removing itself must not switch off the one that is running.
  if (s.instance != this) return;
  listener_.Reset();
  s.instance = nullptr;
  s.isEnable = false;
  s.inFlight = false;
}

void RemoteLogger::StartCapture() {
  TheShared().isEnable = true;
  Own(engine::LogLevel::Info, "Remote Logger - Enabled");
  // The callback holds this, so Disable and OnDestroy reset the listener.
  listener_ = engine::Log::Listen([this](const engine::LogMessage& message) { Hear(message); });
}

void RemoteLogger::StartSending(bool separator) {
  // Two senders would drain the same queue and overwrite each other's inFlight.
  if (sending_) return;
  sending_ = true;
  StartRoutine(Send(separator));
}

void RemoteLogger::Hear(const engine::LogMessage& message) {
  if (t_own || message.privacy == engine::LogPrivacy::Private) return;
  std::string text;
  switch (message.kind) {
    case engine::LogKind::Assert: return;
    case engine::LogKind::Error: text = "Error: "; break;
    case engine::LogKind::Warning: text = "Warning: "; break;
    case engine::LogKind::Exception: text = "Exception: "; break;
    case engine::LogKind::Log: break;
  }
  text += message.text;
  if (message.kind == engine::LogKind::Error || message.kind == engine::LogKind::Exception) {
    text += '\n';
    text += message.stackTrace;
  }
  // Encoded before the lock is taken, to hold it briefly. A warning "low fuel" is queued as
  // "Warning%3a+low+fuel".
  Entry entry{Encode(text), false};
  Shared& s = TheShared();
  std::lock_guard lock(s.mutex);
  s.logs.push_back(std::move(entry));
  Trim(s);
}

std::string RemoteLogger::RequestStart() const { return googleScriptUrl + "?deviceId=" + deviceId_; }

engine::Routine RemoteLogger::Send(bool separator) {
  engine::HttpRequest::Options options;
  options.timeoutSeconds = 10;
  options.maxBodyBytes = 64 * 1024;  // the answer is not read
  options.httpsOnly = engine::AbsoluteUrlScheme(googleScriptUrl) == "https";
  // The answer is ignored, and a redirect would take plain http off the
  // loopback address it was allowed for.
  options.followRedirects = false;
  Shared& s = TheShared();
  if (separator) {
    auto request = engine::HttpRequest::Get(RequestStart() + "&addSeparator=true", options);
    s.inFlight = true;
    co_await engine::WaitFor{request};
    s.inFlight = false;
    co_await engine::NextFrame{};
  }
  for (;;) {
    std::vector<Entry> batch;
    std::string url = RequestStart();
    std::size_t dropped = 0;
    {
      std::lock_guard lock(s.mutex);
      s.inFlight = false;
      // Fills the request in queue order, numbering from p0 anew each time. An entry that would
      // pass the byte limit stays at the front for the next request.
      while (batch.size() < kMaxParams && !s.logs.empty()) {
        const std::string piece = "&p" + std::to_string(batch.size()) + "=" + s.logs.front().encoded;
        if (url.size() + piece.size() > kMaxRequestBytes) break;
        url += piece;
        batch.push_back(std::move(s.logs.front()));
        s.logs.pop_front();
      }
      // Taken off the queue and not yet answered: still to be sent.
      s.inFlight = !batch.empty();
      // Read and cleared under the lock, so drops that happen while the notice is written count
      // towards the next one.
      dropped = std::exchange(s.dropped, 0);
    }
    if (dropped > 0)
      Own(engine::LogLevel::Warning, "Remote Logger - " + std::to_string(dropped) +
                                         " oldest entries dropped: the queue holds at most " +
                                         std::to_string(kMaxQueued));
    if (batch.empty()) {
      co_await engine::NextFrame{};
      continue;
    }
    auto request = engine::HttpRequest::Get(std::move(url), options);
    co_await engine::WaitFor{request};
    if (!request->Error().empty()) {
      std::lock_guard lock(s.mutex);
      // Goes backwards so that push_front restores the order: C, B, A put back in turn leave A, B,
      // C. Entries that have already had their second try are let go.
      for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
        if (it->retried) continue;
        it->retried = true;
        s.logs.push_front(std::move(*it));
      }
      // The returned entries are now the oldest, so they are the first to go if the queue filled
      // up during the request.
      Trim(s);
    }
    co_await engine::NextFrame{};
  }
}

#endif  // GLORP_DEBUG_TOOLS
