/*
 * Runs FileHelper against real files in a temporary directory: round trips in both formats,
 * replacement of an old file, and the exception type for several kinds of failure. Helpers read
 * and write raw bytes directly, so the tests can inspect what Save left and feed Load content that
 * Save would not produce.
 */
#include "framework/core/file_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/testing/sample_records.h"

namespace Zelvo {
namespace {

using Samples::RecordSample;

class FileHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps the tests of this fixture out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("file_helper_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::string Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& path, const std::string& text) const {
    // The temporary stream is flushed and closed at the end of the statement, so the next read
    // sees the whole text.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::filesystem::path dir_;
};

RecordSample Sample() {
  RecordSample r;
  r.DisplayName = "Rex";
  r.ShelterSequence = {1, 2, 3};
  // The first record stays at its defaults, so the round trips cover untouched elements as well.
  r.DogsData.resize(2);
  r.DogsData[1].name = "Bo";
  return r;
}

TEST_F(FileHelperTest, PlainRoundTrip) {
  std::string path = Path("data.xml");
  FileHelper::Save(Sample(), path, false);
  // rfind with position 0 matches at the very start or not at all.
  EXPECT_EQ(Contents(path).rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RecordSample ", 0), 0u);
  EXPECT_EQ(FileHelper::Load<RecordSample>(path), Sample());
}

TEST_F(FileHelperTest, CompressedRoundTrip) {
  std::string path = Path("data.gz");
  FileHelper::Save(Sample(), path, true);
  EXPECT_EQ(Contents(path).substr(0, 3), "\x1F\x8B\x08");
  EXPECT_EQ(FileHelper::Load<RecordSample>(path), Sample());
}

TEST_F(FileHelperTest, SaveReplacesTheWholeFile) {
  std::string path = Path("data.xml");
  // Far longer than the new document, so a leftover tail would break the size check.
  Write(path, std::string(100000, 'x'));
  FileHelper::Save(RecordSample{}, path, false);
  EXPECT_LT(Contents(path).size(), 2000u);
  EXPECT_EQ(FileHelper::Load<RecordSample>(path), RecordSample{});
}

TEST_F(FileHelperTest, ReadsAPlainDocumentWithoutByteOrderMark) {
  std::string path = Path("plain.xml");
  Write(path, "<RecordSample><SoftCoins>5</SoftCoins></RecordSample>");
  EXPECT_EQ(FileHelper::Load<RecordSample>(path).SoftCoins, 5);
}

TEST_F(FileHelperTest, Failures) {
  EXPECT_THROW(FileHelper::Load<RecordSample>(Path("missing.xml")), FileError);
  std::string tiny = Path("tiny");
  // One byte short of the gzip marker, so Load treats it as a plain document and parsing rejects
  // it.
  Write(tiny, "\x1F\x8B");
  EXPECT_THROW(FileHelper::Load<RecordSample>(tiny), SerializationError);
  std::string foreign = Path("foreign.xml");
  Write(foreign, "<GameData />");
  EXPECT_THROW(FileHelper::Load<RecordSample>(foreign), SerializationError);
  std::string cut = Path("cut.gz");
  FileHelper::Save(Sample(), cut, true);
  std::string bytes = Contents(cut);
  // Half the file still opens with the marker, so Load takes the compressed path and fails there.
  Write(cut, bytes.substr(0, bytes.size() / 2));
  EXPECT_THROW(FileHelper::Load<RecordSample>(cut), SerializationError);
  EXPECT_THROW(FileHelper::Save(Sample(), Path("no/such/dir/x.xml"), false), FileError);
}

}  // namespace
}  // namespace Zelvo
