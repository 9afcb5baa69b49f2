/*
 * Reads event properties back with a type check and ties a session event to the session-end
 * notification. The constructor subscribes; the notification arrives at SetTime, which
 * unsubscribes through Destroy and then stores the time through SetTotalTime. The _listening flag
 * makes a repeated Destroy or SetTime do nothing.
 */
#include "game/foundation/analytics_events.h"

#include <limits>

#include "framework/core/notifications.h"
#include "framework/services/analytics/analytics_manager.h"

namespace {
using Zelvo::Analytics::AnalyticsManager;

// Subscribing and unsubscribing both build their callback here, so the two name the same method on
// the same object.
Zelvo::Callback<std::string> SessionEndedHandler(Analytics_Events::Session* e) {
  return Zelvo::Callback<std::string>::Bind<&Analytics_Events::Session::SetTime>(e);
}
}  // namespace

std::string Analytics_Events::Event::Text(std::string_view key) const {
  auto v = GetProperty(key);
  return v && v->Is<std::string>() ? v->As<std::string>() : std::string();
}

std::int32_t Analytics_Events::Event::Number(std::string_view key) const {
  auto v = GetProperty(key);
  if (!v || !v->Is<std::int64_t>()) return 0;
  const std::int64_t n = v->As<std::int64_t>();
  // A stored 3000000000 does not fit 32 bits and reads as 0 instead of wrapping to a negative
  // number.
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(n);
}

bool Analytics_Events::Event::Flag(std::string_view key) const {
  auto v = GetProperty(key);
  return v && v->Is<bool>() && v->As<bool>();
}

Analytics_Events::Session::Session(std::string name) : Event(std::move(name)) {
  Zelvo::Notifications<std::string>::AddListener(AnalyticsManager::kSessionEndedEvent, SessionEndedHandler(this));
  _listening = true;
}

// The callback is bound to this object's address, so the subscription must end before the object
// does.
Analytics_Events::Session::~Session() { Destroy(); }

void Analytics_Events::Session::Destroy() {
  if (!_listening) return;
  Zelvo::Notifications<std::string>::RemoveListener(AnalyticsManager::kSessionEndedEvent, SessionEndedHandler(this));
  _listening = false;
}

std::optional<std::string> Analytics_Events::Session::TotalTime() const {
  auto v = GetProperty("TotalTime");
  if (!v || !v->Is<std::string>()) return std::nullopt;
  return v->As<std::string>();
}

void Analytics_Events::Session::SetTotalTime(std::string time) {
  SetProperty("TotalTime", std::move(time));
  SetDataReady(true);
}

void Analytics_Events::Session::SetTime(const std::string& time) {
  // One report per stay in the foreground: later session ends belong to
  // the events created for them.
  if (!_listening) return;
  // Only this path ends the subscription: after a direct SetTotalTime the event still listens, and
  // the next session end overwrites the text.
  Destroy();
  SetTotalTime(time);
}
