#include "game/match/match_analytics.h"

#include <vector>

#include "framework/services/analytics/analytics_manager.h"
#include "game/foundation/main_game.h"

namespace MatchAnalytics {

void Report(std::unique_ptr<Zelvo::Analytics::CustomEvent> event) {
  static auto* kept = new std::vector<std::unique_ptr<Zelvo::Analytics::CustomEvent>>();  // lives to process exit
  // Events the service has sent and emptied are done with.
  std::erase_if(*kept, [](const auto& e) { return !e->DataReady() && e->Data().empty(); });
  Zelvo::Analytics::AnalyticsManager* analytics = Comp::MainGame::analyticsManager;
  if (!analytics || !event) return;
  analytics->RegisterEvent(event.get());
  event->SetDataReady(true);
  kept->push_back(std::move(event));
}

}  // namespace MatchAnalytics
