/*
 * Exercises WriteFileDurably on a real temporary folder, once where the replacement works and once
 * where the rename cannot. Besides the content, the tests count directory entries, since a
 * forgotten temporary file would show up as one more.
 */
#include "platform/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

namespace platform {
namespace {

class DurableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("durable_file_" + std::to_string(rd()) + std::to_string(rd()));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // Copies the raw stream buffer, so NUL bytes and newlines come back unchanged.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path folder;
};

TEST_F(DurableFileTest, ReplacesTheFileWholeAndOwnerOnly) {
  const auto path = folder / "sub" / "file";
  // Neither the folder nor "sub" exists yet, so this write also has to create the parents.
  ASSERT_TRUE(WriteFileDurably(path, "first"));
  // The explicit length 15 (6 + 1 + 8) carries the text past its NUL; built from the literal
  // alone, the string would end at "second".
  ASSERT_TRUE(WriteFileDurably(path, std::string("second\0with nul", 15)));
  EXPECT_EQ(Read(path), std::string("second\0with nul", 15));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST_F(DurableFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const auto path = folder / "file";
  ASSERT_TRUE(WriteFileDurably(path, "old"));
  // A folder where the file should be: the rename fails.
  const auto blocked = folder / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  EXPECT_FALSE(WriteFileDurably(blocked, "new"));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // The neighbour written earlier must be unaffected by the failed call.
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);  // file and blocked
}

}  // namespace
}  // namespace platform
