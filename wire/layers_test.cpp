// The layers only point downwards. This is the table of areas and what the
// files of each may include, and the check of every file of the source tree
// against it. It lives in the lowest area, which links nothing of ours, and
// reads the tree as text.
//
// A quoted include is ours and must name an area its file's row allows (an
// area's own folder is among them); an angle-bracket include is the system's
// or a library's.
//
// An area's test files are its *_test.cpp and *_fuzz.cpp files and every file
// of its testing/ folder: what its tests and the tests of the areas above
// share, built as a library of its own (cmake/Area.cmake) that the product
// never links. Test files may also use what the area's tests link beside it,
// and the row says so. Only test files may include GoogleTest (gtest/, gmock/)
// or a testing/ folder's files; a row that is not the product's (the
// benchmarks) may use the testing folders too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Area {
  std::string folder;                     // from the source root
  std::vector<std::string> uses;          // the areas its files may include; "*" for any
  std::vector<std::string> testsAlsoUse;  // and its test files besides
  bool product = true;                    // false: none of its files is the product's
};

std::vector<std::string> With(std::vector<std::string> below, std::initializer_list<std::string> more) {
  below.insert(below.end(), more);
  return below;
}

const std::vector<Area>& Layers() {
  static const std::vector<Area> table = [] {
    const std::vector<std::string> framework = {"engine", "platform", "framework/core", "framework/services"};
    // Everything of the game's foundation and below; wire under the platform.
    const auto foundation = With(framework, {"wire", "game/foundation"});
    const auto online = With(foundation, {"game/online"});
    const auto screens = With(online, {"game/match", "game/care", "game/reengagement", "game/screens"});
    const auto tutorial = With(screens, {"game/tutorial"});
    return std::vector<Area>{
        {"engine", {"engine"}, {}},
        {"wire", {"wire"}, {}},
        // Its network tests run against a real backend server.
        {"platform", {"engine", "wire", "platform"}, {"server"}},
        {"framework/core", {"engine", "framework/core"}, {}},
        {"framework/services", framework, {}},
        {"game/foundation", foundation, {}},
        // The online client embeds the backend.
        {"game/online", With(online, {"server"}), {}},
        {"game/match", With(online, {"game/match"}), {}},
        {"game/care", With(online, {"game/match", "game/care"}), {}},
        {"game/reengagement", With(online, {"game/reengagement"}), {}},
        {"game/screens", screens, {}},
        {"game/tutorial", tutorial, {}},
        {"game/tools", With(tutorial, {"game/tools"}), {}},
        // The backend stands alone, so a network server carries it without the game.
        {"server", {"wire", "server"}, {}},
        // The programs and the tests that run them as processes.
        {"app", {"*"}, {}},
        // Benchmarks build on what the tests share.
        {"bench", {"*"}, {}, false},
    };
  }();
  return table;
}

bool Within(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The area a path from the root lies in: the longest folder that holds it.
const Area* AreaOf(std::string_view path, const std::vector<Area>& table) {
  const Area* found = nullptr;
  for (const Area& area : table)
    if (Within(path, area.folder) && (!found || area.folder.size() > found->folder.size())) found = &area;
  return found;
}

// What the tests share lies in an area's testing/ folder.
bool InTesting(std::string_view path) {
  return path.starts_with("testing/") || path.find("/testing/") != std::string_view::npos;
}

bool IsTestFile(std::string_view path) {
  return path.ends_with("_test.cpp") || path.ends_with("_fuzz.cpp") || InTesting(path);
}

struct Report {
  int files = 0;
  std::vector<std::string> faults;
};

// Every .h and .cpp under the table's top folders of root, against the table.
Report CheckLayers(const fs::path& root, const std::vector<Area>& table) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]*)")re");
  static const std::regex googleTest(R"re(^\s*#\s*include\s*<((?:gtest|gmock)/[^>]*)>)re");
  std::vector<std::string> tops;
  for (const Area& area : table) {
    const std::string top = area.folder.substr(0, area.folder.find('/'));
    if (std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
  }
  Report report;
  for (const std::string& top : tops) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      ++report.files;
      const std::string path = entry.path().lexically_relative(root).generic_string();
      const Area* area = AreaOf(path, table);
      if (!area) {
        report.faults.push_back(path + " lies in no area of the table");
        continue;
      }
      const bool any = area->uses == std::vector<std::string>{"*"};
      const bool test = IsTestFile(path) || !area->product;
      if (any && test) continue;
      std::ifstream in(entry.path());
      std::string line;
      std::smatch match;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string at = path + ":" + std::to_string(number) + " includes ";
        if (!test && std::regex_search(line, match, googleTest)) {
          report.faults.push_back(at + match[1].str() + ", which only tests may use");
          continue;
        }
        if (!std::regex_search(line, match, include)) continue;
        const std::string target = match[1];
        if (!test && InTesting(target)) {
          report.faults.push_back(at + target + ", which only tests may use");
          continue;
        }
        if (any) continue;
        const Area* used = AreaOf(target, table);
        auto allowed = [&](const std::vector<std::string>& areas) {
          return used && std::find(areas.begin(), areas.end(), used->folder) != areas.end();
        };
        if (allowed(area->uses) || (test && allowed(area->testsAlsoUse))) continue;
        report.faults.push_back(at + target + ", which " +
                                (used ? area->folder + " may not use" : std::string("lies in no area")));
      }
    }
  }
  return report;
}

TEST(Layers, EveryFileIncludesOnlyWhatItsAreaMayUse) {
  const Report report = CheckLayers(GLORP_SOURCE_DIR, Layers());
  EXPECT_GT(report.files, 0);
  for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
}

// A new area needs its row: every library of cmake's areas has one.
TEST(Layers, EveryAreaTheBuildMakesHasARow) {
  std::ifstream in(fs::path(GLORP_SOURCE_DIR) / "CMakeLists.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex area(R"(glorp_area\(\s*\S+\s+(\S+))");
  int areas = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), area); it != std::sregex_iterator(); ++it) {
    ++areas;
    const std::string folder = (*it)[1];
    EXPECT_TRUE(std::any_of(Layers().begin(), Layers().end(), [&](const Area& a) { return a.folder == folder; }))
        << folder << " has no row";
  }
  EXPECT_GT(areas, 0);
}

class PlantedTree : public ::testing::Test {
 protected:
  void SetUp() override { root_ = fs::temp_directory_path() / ("glorp-layers-" + std::to_string(::getpid())); }
  void TearDown() override { fs::remove_all(root_); }
  void Plant(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text;
  }
  fs::path root_;
};

TEST_F(PlantedTree, APlantedIncludeFailsWhereItsAreaMayNotUseIt) {
  struct Case {
    const char* file;
    const char* text;
    const char* fault;  // "" when none
  };
  const Case cases[] = {
      {"engine/objects/a.cpp", "#include \"engine/math/vector.h\"\n#include <vector>\n", ""},
      {"engine/objects/a.cpp", "#include <vector>\n#include \"framework/core/game.h\"\n",
       "engine/objects/a.cpp:2 includes framework/core/game.h, which engine may not use"},
      {"engine/a.h", "  #  include \"game/tools/run_game.h\"\n", "engine/a.h:1 includes game/tools/run_game.h"},
      {"engine/a.h", "// #include \"game/tools/run_game.h\"\n", ""},
      {"engine/a.h", "#include \"vector.h\"\n", "engine/a.h:1 includes vector.h, which lies in no area"},
      {"wire/a.cpp", "#include \"server/relay.h\"\n", "which wire may not use"},
      {"platform/a.cpp", "#include \"server/relay.h\"\n", "which platform may not use"},
      {"platform/a_test.cpp", "#include \"server/relay.h\"\n", ""},
      {"platform/testing/a.h", "#include \"server/relay.h\"\n", ""},
      {"framework/core/a.h", "#include \"platform/store.h\"\n", "which framework/core may not use"},
      {"framework/services/a.h", "#include \"wire/rt_wire.h\"\n", "which framework/services may not use"},
      {"game/foundation/a.h", "#include \"game/online/match_records.h\"\n", "which game/foundation may not use"},
      {"game/online/a.cpp", "#include \"server/relay.h\"\n#include \"wire/rt_ops.h\"\n", ""},
      {"game/match/skills/a.h", "#include \"wire/rt_ops.h\"\n#include \"game/online/match_records.h\"\n", ""},
      {"game/match/skills/a.h", "#include \"game/screens/hud_player.h\"\n", "which game/match may not use"},
      {"game/match/a_test.cpp", "#include \"server/relay.h\"\n", "which game/match may not use"},
      {"game/reengagement/a.cpp", "#include \"game/match/level_match.h\"\n", "which game/reengagement may not use"},
      {"game/screens/a.cpp", "#include \"game/tools/run_game.h\"\n", "which game/screens may not use"},
      {"game/tutorial/a.cpp", "#include \"game/tools/run_game.h\"\n", "which game/tutorial may not use"},
      {"server/a.cpp", "#include \"engine/app/log.h\"\n", "which server may not use"},
      {"app/a.cpp", "#include \"server/relay.h\"\n#include \"game/tools/run_game.h\"\n#include \"x.h\"\n", ""},
      {"game/elsewhere/a.cpp", "", "game/elsewhere/a.cpp lies in no area of the table"},
      // GoogleTest and the testing folders are for tests only.
      {"game/match/a.cpp", "#include <vector>\n#include <gtest/gtest.h>\n",
       "game/match/a.cpp:2 includes gtest/gtest.h, which only tests may use"},
      {"server/a.h", "#include <gmock/gmock.h>\n", "server/a.h:1 includes gmock/gmock.h, which only tests may use"},
      {"game/match/a.cpp", "#include \"game/match/testing/a.h\"\n",
       "game/match/a.cpp:1 includes game/match/testing/a.h, which only tests may use"},
      {"app/main.cpp", "#include <gtest/gtest.h>\n", "which only tests may use"},
      {"app/main.cpp", "#include \"app/testing/process_test_support.h\"\n", "which only tests may use"},
      {"game/match/a_test.cpp", "#include <gtest/gtest.h>\n#include \"game/online/testing/a.h\"\n", ""},
      {"game/foundation/a_fuzz.cpp", "#include \"game/foundation/testing/a.h\"\n", ""},
      {"game/match/testing/a.h", "#include <gmock/gmock.h>\n#include \"game/match/testing/b.h\"\n", ""},
      {"game/match/testing/a.h", "#include \"game/screens/hud_player.h\"\n", "which game/match may not use"},
      {"game/match/testing/a.h", "#include \"server/relay.h\"\n", "which game/match may not use"},
      {"game/foundation/testing/a.h", "#include \"game/match/testing/a.h\"\n", "which game/foundation may not use"},
      {"app/a_test.cpp", "#include <gtest/gtest.h>\n#include \"app/testing/process_test_support.h\"\n", ""},
      {"bench/a_bench.cpp", "#include <gtest/gtest.h>\n#include \"game/match/testing/grid_test_support.h\"\n", ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_);
    Plant(c.file, c.text);
    const Report report = CheckLayers(root_, Layers());
    EXPECT_EQ(report.files, 1) << c.file;
    if (std::string_view(c.fault).empty()) {
      EXPECT_TRUE(report.faults.empty()) << c.file << ": " << (report.faults.empty() ? "" : report.faults[0]);
    } else {
      ASSERT_EQ(report.faults.size(), 1u) << c.file << " with " << c.text;
      EXPECT_NE(report.faults[0].find(c.fault), std::string::npos) << report.faults[0];
    }
  }
}

}  // namespace
