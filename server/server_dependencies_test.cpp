// The backend stands alone, so a network server can carry it without the
// game: none of its files include anything of ours outside server/ and the
// wire it shares with the game's client.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(ServerDependencies, IncludesNothingOfTheEngineThePlatformOrTheGame) {
  const std::filesystem::path folder = std::filesystem::path(GLORP_SOURCE_DIR) / "server";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const auto at = line.find("#include \"");
      if (at == std::string::npos) continue;
      const std::string target = line.substr(at + 10, line.find('"', at + 10) - at - 10);
      EXPECT_TRUE(target.starts_with("server/") || target.starts_with("wire/")) << entry.path().filename().string() << ":" << number << " includes "
                                                << target;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
