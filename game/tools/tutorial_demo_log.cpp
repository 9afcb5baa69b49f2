/*
 * Runs the tutorial demo and, with the developer tools built in, proves what its remote log sends.
 * DemoLog is tied to the demo by two hooks: Start points the log address at a local collector and
 * turns the logger on, and End drains the queue, takes the logger down, restores the setting, then
 * prints and checks the requests that arrived. The verdict of End goes back to the demo through
 * the hook. Without the tools the demo runs with no hooks.
 */
#include "game/tools/tutorial_demo_log.h"

#include "game/tutorial/demo/tutorial_demo.h"

#if GLORP_DEBUG_TOOLS

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "game/tools/loopback_collector.h"
#include "game/tools/remote_logger.h"
#include "platform/build_settings.h"
#include "platform/device_id.h"

namespace Tools {

namespace {

// One request as a person reads it.
struct Request {
  bool separator = false;
  std::string deviceId;
  std::vector<std::string> entries;
};

// "/log?deviceId=..&p0=..&p1=..": the entries' own "&" and "=" are encoded.
Request Read(std::string_view target) {
  // Splits first and decodes after, so an encoded "&" inside an entry cannot cut it in two. For
  // example "/log?deviceId=ab&p0=hi&p1=yo" gives the id "ab" and two entries in the order they
  // stand; the numbers after "p" are not read. A target without "?" gives an empty request, and a
  // pair without "=" has an empty value.
  Request request;
  const std::size_t query = target.find('?');
  std::string_view rest = query == std::string_view::npos ? std::string_view() : target.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    const std::string_view key = pair.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (key == "deviceId")
      request.deviceId = value;
    else if (key == "addSeparator")
      request.separator = value == "true";
    else if (key.starts_with('p'))
      request.entries.push_back(RemoteLogger::Decode(value));
  }
  return request;
}

// An entry's lines (an error carries its stack trace), indented under it.
void PrintEntry(std::ostream& out, const std::string& entry) {
  // "boom\nat f\n" prints "boom" and, indented further, "at f"; the empty piece after the last
  // newline is dropped. The loop also runs when at equals the size, so an empty entry still prints
  // one bare line.
  std::size_t at = 0;
  bool first = true;
  while (at <= entry.size()) {
    const std::size_t end = entry.find('\n', at);
    const std::string line = entry.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() || first) out << (first ? "         | " : "         |   ") << line << "\n";
    first = false;
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

// The run's remote log: the collector, the address setting pointed at it,
// the logger in the run's world; put back as they were when the run ends.
class DemoLog {
 public:
  void Start(std::ostream& out) {
    // Nothing has been changed yet at this point, and logger_ stays null, which End reads as a run
    // without a remote log.
    if (!collector_.Ok()) {
      out << "remote   no loopback collector could start: the log goes nowhere\n";
      return;
    }
    // Kept before the address is replaced, so End can put it back. The new address is current
    // before the logger is fetched and enabled.
    settingsBefore_ = platform::BuildSettings::Current();
    platform::BuildSettings settings = *settingsBefore_;
    settings.remoteLogUrl = collector_.Url();
    platform::BuildSettings::SetCurrent(settings);
    logger_ = RemoteLogger::Instance();
    RemoteLogger::Enable();
    out << "remote   the log goes to a collector started on 127.0.0.1 for this run (plain http, loopback only)\n";
  }

  bool End(std::ostream& out, const std::vector<std::string>& rivals) {
    // No logger counts as a failure if the collector was there to serve it; without a collector
    // there was nothing to check, and the demo's result stands.
    if (!logger_) return collector_.Ok() ? Fail(out, "the remote logger never started") : true;
    // What was heard is sent: frames until the queue is empty and answered.
    for (int i = 0; i < 2500 && !RemoteLogger::Idle(); ++i) {
      // The sleep gives the collector's thread real time to answer. 2500 passes sleep about 5 s in
      // all, while the world moves on by about 83 s.
      engine::World::Get().Step(1.0f / 30);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Both are read before the logger is disabled and reset, so they describe the run and not the
    // teardown.
    const bool flushed = RemoteLogger::Idle();
    const std::size_t unsent = RemoteLogger::Queued();
    RemoteLogger::Disable();
    // logger_ is a raw pointer and the run may have removed its object, so it is destroyed only if
    // the world still holds that very logger.
    if (engine::World::Get().FindObjectOfType<RemoteLogger>(true) == logger_) engine::DestroyImmediate(logger_->gameObject());
    logger_ = nullptr;
    RemoteLogger::ResetShared();
    if (settingsBefore_) platform::BuildSettings::SetCurrent(*settingsBefore_);

    const std::vector<std::string> targets = collector_.Requests();
    out << "remote   " << targets.size() << " request(s) reached the collector; each entry as it reads back:\n";
    const std::string signInId = platform::LoadOrCreateDeviceId(engine::Application::DataPath());
    std::vector<Request> requests;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      requests.push_back(Read(targets[i]));
      const Request& r = requests.back();
      out << "request  " << i + 1 << ": ";
      if (r.separator)
        out << "the separator\n";
      else
        out << r.entries.size() << " entr" << (r.entries.size() == 1 ? "y" : "ies") << "\n";
      for (const std::string& entry : r.entries) PrintEntry(out, entry);
    }
    // A failed check clears ok and the later ones still run, so one run reports every kind of
    // failure.
    bool ok = true;
    if (!flushed) ok = Fail(out, "still sending after 5 s, " + std::to_string(unsent) + " entries unsent");
    if (requests.empty() || !requests.front().separator) ok = Fail(out, "the first request was not the separator");
    // The log's own id, never the one the device signs in with, which is a credential.
    for (const Request& r : requests)
      if (r.deviceId.empty() || r.deviceId == signInId) {
        ok = Fail(out, "a request's deviceId is not the log's own id");
        // One message is enough here, as the requests share one logger.
        break;
      }
    for (std::size_t i = 0; i < requests.size(); ++i)
      for (const std::string& entry : requests[i].entries)
        if (!signInId.empty() && entry.find(signInId) != std::string::npos)
          ok = Fail(out, "request " + std::to_string(i + 1) + " holds the device's sign-in id");
    std::string names;
    for (const std::string& rival : rivals) {
      // Builds the quoted list for the closing line: two rivals A and B give "A", "B".
      names += (names.empty() ? "\"" : ", \"") + rival + "\"";
      for (std::size_t i = 0; i < requests.size(); ++i)
        for (const std::string& entry : requests[i].entries)
          if (entry.find(rival) != std::string::npos)
            ok = Fail(out, "request " + std::to_string(i + 1) + " holds the rival's name \"" + rival + "\"");
    }
    if (ok)
      out << "remote   deviceId the log's own id, not the sign-in's; the rivals' names (" << names
          << ") in no request: the lines naming them are logged private and never queued\n";
    return ok;
  }

 private:
  // Returns false in every case, so a caller can print the reason and record the failure in one
  // assignment.
  static bool Fail(std::ostream& out, const std::string& why) {
    out << "remote   FAILED: " << why << "\n";
    return false;
  }

  LoopbackCollector collector_;
  // Empty until Start changes the setting, so End restores only what was really replaced.
  std::optional<platform::BuildSettings> settingsBefore_;
  RemoteLogger* logger_ = nullptr;
};

}  // namespace

int RunTutorialDemo(std::string_view kind, std::ostream& out) {
  DemoLog log;
  TutorialDemo::Hooks hooks;
  // The hooks hold log by reference, so they must not be called once this function has returned.
  hooks.start = [&log](std::ostream& o) { log.Start(o); };
  hooks.end = [&log](std::ostream& o, const std::vector<std::string>& rivals) { return log.End(o, rivals); };
  return TutorialDemo::RunTutorialDemo(kind, out, hooks);
}

}  // namespace Tools

#else  // a build without the developer tools: the demonstration alone

namespace Tools {

int RunTutorialDemo(std::string_view kind, std::ostream& out) { return TutorialDemo::RunTutorialDemo(kind, out); }

}  // namespace Tools

#endif  // GLORP_DEBUG_TOOLS
