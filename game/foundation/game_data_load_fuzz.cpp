// libFuzzer target: loading the player record must fail cleanly or give a
// record that survives a save and a second load, whatever the stored text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "game/foundation/testing/game_data_load_exercise.h"

namespace {
std::string& Folder() {
  static std::string folder;
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The password's device key lives in a folder of the run's own.
  Folder() = (std::filesystem::temp_directory_path() / "glorp-fuzz-XXXXXX").string();
  if (!mkdtemp(Folder().data())) std::abort();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  });
  engine::Application::SetDataPath(Folder());
  // Every rejected input would log a line.
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Data::ExerciseGameDataLoad({reinterpret_cast<const char*>(data), size});
  return 0;
}
