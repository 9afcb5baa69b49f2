// The engine's process-wide state a test must put back: the log's sink and
// level, and the current world and its objects.

#include <cstdio>
#include <string>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/state_check.h"

namespace {

[[maybe_unused]] const bool installed = engine::testing::AddStateProbes({
    {"the log sink", [] { return std::string(engine::Log::HasSink() ? "a test's sink" : "the default"); }},
    {"the log level", [] { return std::string(engine::LogLevelName(engine::Log::MinimumLevel())); }},
    {"the current world",
     [] {
       engine::World& world = engine::World::Get();
       const std::vector<engine::GameObject*> objects = world.AllObjects();
       char address[32];
       std::snprintf(address, sizeof address, "%p", static_cast<void*>(&world));
       std::string words = std::string("world ") + address + " holding " + std::to_string(objects.size()) + " object(s)";
       for (std::size_t i = 0; i < objects.size() && i < 5; ++i) words += (i ? ", \"" : ": \"") + objects[i]->Name() + "\"";
       return words;
     }},
});

}  // namespace
