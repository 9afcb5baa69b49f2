/*
 * Runs the bake on the real arena and then on a deliberately altered copy in a temporary folder,
 * checking return codes and printed text. The second test depends on its order: check, write,
 * check again, view.
 */
#include "game/tools/arena_bake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/application.h"
#include "engine/files/assets.h"

namespace {

TEST(ArenaBakeTest, TheCommittedArenaIsUpToDate) {
  std::ostringstream out;
  EXPECT_EQ(ArenaTool::Bake("Backyard", false, out), 0) << out.str();
  EXPECT_NE(out.str().find("the stored cells are up to date"), std::string::npos);
  // Warnings do not affect the return code, so they are looked for in the text.
  EXPECT_EQ(out.str().find("warning"), std::string::npos) << out.str();
}

TEST(ArenaBakeTest, StaleCellsAreReportedAndWrittenAgain) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto root = std::filesystem::temp_directory_path() / ("glorp-bake-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Arenas");
  const auto source = engine::Application::AssetPath() / "Arenas";
  std::filesystem::copy_file(source / "Backyard.json", root / "Arenas" / "Backyard.json");
  std::string cells;
  {
    std::ifstream in(source / "Backyard.cells.json");
    std::stringstream text;
    text << in.rdbuf();
    cells = text.str();
  }
  // One open cell turned to grass.
  const std::size_t floor = cells.find("\"floor\"");
  // Adding 1 to the match of "#." lands on the open cell and leaves the wall alone, so exactly one
  // cell differs.
  const std::size_t dot = cells.find("#.", floor) + 1;
  cells[dot] = 'g';
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // bake reads it.
  std::ofstream(root / "Arenas" / "Backyard.cells.json") << cells;
  engine::Application::SetAssetPath(root);

  std::ostringstream check;
  EXPECT_EQ(ArenaTool::Bake("Backyard", false, check), 1);
  EXPECT_NE(check.str().find("1 of 1200 cells differ"), std::string::npos) << check.str();
  std::ostringstream bake;
  EXPECT_EQ(ArenaTool::Bake("Backyard", true, bake), 0);
  EXPECT_NE(bake.str().find("wrote"), std::string::npos);
  std::ostringstream again;
  // Reading back the cells just written must give no difference.
  EXPECT_EQ(ArenaTool::Bake("Backyard", false, again), 0);
  std::ostringstream view;
  EXPECT_EQ(ArenaTool::View("Backyard", view), 0);
  EXPECT_NE(view.str().find("Navigation"), std::string::npos);
  EXPECT_EQ(ArenaTool::View("Nowhere", view), 1);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace
