#pragma once
// The match's analytics events are handed to the analytics service and
// kept alive here until it has sent them: the scene that made one may be
// gone before the service's next step.

#include <memory>

#include "framework/services/analytics/custom_event.h"

namespace MatchAnalytics {

// Registers the event with the root's analytics service and marks it ready;
// nothing (the event dropped) without the service.
void Report(std::unique_ptr<Zelvo::Analytics::CustomEvent> event);

}  // namespace MatchAnalytics
