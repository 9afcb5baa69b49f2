/*
 * Collects events that callers fill and mark ready, and hands them to the platform's analytics
 * service. Each fixed update walks the registered pointers and sends the ready ones, after which
 * an event is emptied for reuse. A mobile pause and a quit run the same walk after announcing the
 * session length, so listeners can still add to it. The pointers are borrowed, and a process-wide
 * list of managers lets a dying event remove itself from each of them.
 */
#include "framework/services/analytics/analytics_manager.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/core/debug_log.h"
#include "framework/core/notifications.h"
#include "framework/services/parameter_text.h"

namespace Zelvo::Analytics {

namespace {

// Every live service, so an event destroyed while registered can leave.
std::vector<AnalyticsManager*>& LiveManagers() {
  static std::vector<AnalyticsManager*> live;
  return live;
}

std::string Prefix() {
  return "ZelvoAnalytics (" + std::string(AnalyticsManager::kAnalyticsServiceSelector) + "): ";
}

}  // namespace

// --- CustomEvent ---

CustomEvent::~CustomEvent() { AnalyticsManager::ForgetEverywhere(this); }

void CustomEvent::SetProperty(std::string_view name, PropertyValue value) {
  // Looks up by view first, so a std::string key is built only for a new name.
  auto it = _data.find(name);
  if (it != _data.end())
    it->second = std::move(value);
  else
    _data.emplace(std::string(name), std::move(value));
}

bool CustomEvent::RemoveProperty(std::string_view name) {
  auto it = _data.find(name);
  if (it == _data.end()) return false;
  _data.erase(it);
  return true;
}

std::optional<PropertyValue> CustomEvent::GetProperty(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  auto it = _data.find(name);
  if (it == _data.end()) return std::nullopt;
  return it->second;
}

void CustomEvent::ResetEvent() {
  _data.clear();
  _dataAvailableToSend = false;
}

// --- AnalyticsManager ---

AnalyticsManager::AnalyticsManager() { LiveManagers().push_back(this); }

// Leaves the live list, or an event destroyed later would reach into a dead manager.
AnalyticsManager::~AnalyticsManager() { std::erase(LiveManagers(), this); }

void AnalyticsManager::ForgetEverywhere(CustomEvent* e) {
  // Takes out every entry of e, where UnregisterEvent takes out one: after two registrations,
  // neither may keep pointing at the destroyed event.
  for (AnalyticsManager* m : LiveManagers()) std::erase(m->_eventsFactory, e);
}

void AnalyticsManager::Initialize(const Parameters& parameters) {
  engine::Log::Info("AnalyticsManager::Initialize()");
  Manager::Initialize(parameters);
  _eventsFactory.clear();
  for (const std::any& p : parameters) {
    auto text = ParameterText(p);
    // A parameter without text is skipped, and text that equals neither selector is passed over
    // without a log line.
    if (!text) continue;
    if (*text == kAnalyticsServiceSelector) {
      _analyticsServiceEnabled = true;
      engine::Log::Info("AnalyticsManager::Initialize: " + std::string(kAnalyticsServiceSelector) +
                    " Enabled");
    } else if (*text == kMobileSelector) {
      _isMobileDevice = true;
      engine::Log::Info("AnalyticsManager::Initialize:  App marked as mobile");
    }
  }
  // Start point of the first session; MobilePause moves it at each resume.
  _sessionStart = engine::Time::RealtimeSinceStartup();
}

void AnalyticsManager::DeInitialize() {
  engine::Log::Info("AnalyticsManager::DeInitialize()");
  _eventsFactory.clear();
  Manager::DeInitialize();
}

CustomEvent* AnalyticsManager::RegisterEvent(CustomEvent* e) {
  if (!e) {
    engine::Log::Warning("AnalyticsManager::RegisterEvent: no event given");
    return nullptr;
  }
  _eventsFactory.push_back(e);
  return e;
}

void AnalyticsManager::UnregisterEvent(CustomEvent* e) {
  auto it = std::find(_eventsFactory.begin(), _eventsFactory.end(), e);
  if (it != _eventsFactory.end()) _eventsFactory.erase(it);
}

void AnalyticsManager::Transaction(std::string_view productId, double price,
                                   std::string_view currency, std::string_view receipt,
                                   std::string_view signature) {
  if (!_analyticsServiceEnabled) return;
  PrintResult(platform::AnalyticsService::Get().Transaction(productId, price, currency, receipt,
                                                            signature,
                                                            /*usingPurchasingService=*/false));
}

void AnalyticsManager::ManagerFixedUpdate() { CheckForReadyEvents(); }

void AnalyticsManager::CheckForReadyEvents() {
  // By index: the list is the caller's to change between sends.
  for (std::size_t i = 0; i < _eventsFactory.size(); ++i) {
    CustomEvent* e = _eventsFactory[i];
    // An event listed twice goes out once: the first send clears its ready flag, so the second
    // entry finds it not ready.
    if (e->DataReady()) SendData(e);
  }
}

// An empty name returns before the reset, so the event keeps its data and warns again at each
// check while it stays ready. A named event is emptied whether sending is on or off and whatever
// the service answers, so a failed send is not retried.
void AnalyticsManager::SendData(CustomEvent* e) {
  if (e->Name().empty()) {
    engine::Log::Warning("CustomEvent::SendData: eventName is empty!");
    return;
  }
  if (_analyticsServiceEnabled)
    PrintResult(platform::AnalyticsService::Get().CustomEvent(e->Name(), e->Data()));
  e->ResetEvent();
}

void AnalyticsManager::PrintResult(platform::AnalyticsResult result) {
  using R = platform::AnalyticsResult;
  const std::string& service = platform::AnalyticsService::Get().DisplayName();
  switch (result) {
    case R::Ok:
      engine::Log::Info(Prefix() + "Analytics correctly sent");
      break;
    case R::NotInitialized:
      engine::Log::Error(Prefix() + "Caution! " + service + " not initialized");
      break;
    case R::AnalyticsDisabled:
      engine::Log::Error(Prefix() + "Caution! " + service + " is disabled");
      break;
    case R::TooManyItems:
      engine::Log::Error(Prefix() + "Caution! Limit of 10 parameters per custom event reached");
      break;
    case R::SizeLimitReached:
      engine::Log::Error(Prefix() +
                         "Caution! Limit of 500 characters for the dictionary content per custom "
                         "event reached");
      break;
    case R::TooManyRequests:
      engine::Log::Error(Prefix() + "Caution! Limit of 100 custom events per hour per user reached");
      break;
    case R::InvalidData:
      engine::Log::Error(Prefix() + "Caution! Invalid argument type");
      break;
    case R::UnsupportedPlatform:
      engine::Log::Error(Prefix() + "Caution! This platform doesn't support Analytics");
      break;
    case R::WriteFailed:
      break;  // not one of the service's codes; the service has logged it
  }
}

std::string AnalyticsManager::SecondsText(double seconds) {
  // Shortest text that reads back to the same double, as the platform writes it.
  char buf[32];
  // The shortest form of a double takes at most 24 characters, so 32 suffice; 12.5 gives "12.5"
  // and 3.0 gives "3".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void AnalyticsManager::RaiseSessionEnded() {
  const double seconds = engine::Time::RealtimeSinceStartup() - _sessionStart;
  Notifications<std::string>::Invoke(kSessionEndedEvent, SecondsText(seconds));
}

void AnalyticsManager::ManagerPause(bool paused) {
  Manager::ManagerPause(paused);
  // Off mobile a pause neither ends nor restarts the session, so the paused time counts towards
  // the length that ManagerQuit reports.
  if (_isMobileDevice) MobilePause(paused);
}

void AnalyticsManager::MobilePause(bool paused) {
  if (paused) {
    if (!_analyticsServiceEnabled) return;
    // Listeners run inside this call and may mark events ready; the check after it sends those
    // too, without waiting for another physics step.
    RaiseSessionEnded();
    CheckForReadyEvents();
  } else {
    // Restarting here keeps the time in the background out of the next session.
    _sessionStart = engine::Time::RealtimeSinceStartup();
  }
}

void AnalyticsManager::ManagerQuit() {
  if (_analyticsServiceEnabled) RaiseSessionEnded();
  // Runs with sending off too, where SendData resets named events unsent.
  CheckForReadyEvents();
  Manager::ManagerQuit();
}

}  // namespace Zelvo::Analytics
