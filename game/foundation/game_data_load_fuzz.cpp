// libFuzzer target: loading the player record must fail cleanly or give a
// record that survives a save and a second load, whatever the stored text.

#include <cstddef>
#include <cstdint>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "game/foundation/testing/game_data_load_exercise.h"
#include "wire/testing/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The password's device key lives in a folder of the run's own.
  engine::Application::SetDataPath(fuzz::TemporaryFolder());
  // Every rejected input would log a line.
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Data::ExerciseGameDataLoad({reinterpret_cast<const char*>(data), size});
  return 0;
}
