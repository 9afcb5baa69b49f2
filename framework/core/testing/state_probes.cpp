// The framework's process-wide state a test must put back: the bus's
// listeners, the silent log's sink, and the game root.

#include <string>

#include "engine/testing/state_check.h"
#include "framework/core/debug_log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"

namespace {

[[maybe_unused]] const bool installed = engine::testing::AddStateProbes({
    {"bus listeners", [] { return std::to_string(Zelvo::BusListenerTotal()); },
     engine::testing::kStrictProgram},
    {"the debug log sink", [] { return std::string(Zelvo::DebugLog::HasSink() ? "a test's sink" : "none"); }},
    {"the game root", [] { return std::string(Zelvo::Game::Instance() ? "one" : "none"); }},
});

}  // namespace
