#pragma once
// The analytics service: sends every registered event that is marked ready
// at each physics step, and reports the length of each foreground session as
// "SessionEnded" when the app goes to the background or quits.

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/date_time.h"
#include "framework/core/bus_event.h"
#include "framework/core/manager.h"
#include "framework/services/analytics/custom_event.h"
#include "platform/analytics_service.h"

namespace Zelvo::Analytics {

class AnalyticsManager : public Manager {
 public:
  // The parameter that turns sending to the engine's analytics service on.
  static constexpr std::string_view kAnalyticsServiceSelector = "EngineAnalytics";
  // The parameter that marks the app as running on a phone.
  static constexpr std::string_view kMobileSelector = "Mobile";
  // The session's length in seconds, as text.
  static constexpr BusEvent<"SessionEnded", std::string> kSessionEndedEvent{};

  AnalyticsManager();
  ~AnalyticsManager() override;

  void Initialize(const Parameters& parameters) override;
  void DeInitialize() override;

  // Appends e (no check for an event already there) and returns it. The
  // caller keeps owning the event; one destroyed while registered drops out.
  CustomEvent* RegisterEvent(CustomEvent* e);
  // Removes the first occurrence of e.
  void UnregisterEvent(CustomEvent* e);

  // Reports a store transaction not made through the platform's purchasing
  // service, when sending is on.
  void Transaction(std::string_view productId, double price, std::string_view currency,
                   std::string_view receipt, std::string_view signature);

  const std::vector<CustomEvent*>& RegisteredEvents() const { return _eventsFactory; }
  bool AnalyticsServiceEnabled() const { return _analyticsServiceEnabled; }
  bool IsMobileDevice() const { return _isMobileDevice; }

  // The session length as "SessionEnded" carries it.
  static std::string SecondsText(double seconds);

 protected:
  void ManagerFixedUpdate() override;
  void ManagerPause(bool paused) override;
  void ManagerQuit() override;

  void SendData(CustomEvent* e);

 private:
  friend class CustomEvent;
  static void ForgetEverywhere(CustomEvent* e);

  void CheckForReadyEvents();
  void MobilePause(bool paused);
  void RaiseSessionEnded();
  static void PrintResult(platform::AnalyticsResult result);

  std::vector<CustomEvent*> _eventsFactory;
  bool _analyticsServiceEnabled = false;
  // Start of the current foreground session, on the monotonic clock: the
  // wall clock jumps with zone changes and when it is set.
  double _sessionStart = 0;
  bool _isMobileDevice = false;
};

}  // namespace Zelvo::Analytics
