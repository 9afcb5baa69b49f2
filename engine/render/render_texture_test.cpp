/*
 * Checks colours, render textures, read-back and PNG files against results worked out separately
 * from the code under test. Disc stamps are compared pixel by pixel with a plain distance rule,
 * and PNG files are decoded with libpng. The read-back fixture numbers its source pixels and makes
 * that texture the active one, which is process-wide state, so it is reset after each test.
 */
#include "engine/render/render_texture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/app/log.h"
#include "engine/render/png_file.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

constexpr Color32 kInk{200, 40, 10, 255};

// The rule a stamp must follow, pixel by pixel.
bool InsideDisc(int x, int y, double cx, double cy, double r) {
  // Compares squared distances in double, so no root is taken. Squaring also drops the sign of r,
  // so this rule holds only for radii of zero or more.
  const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
  return dx * dx + dy * dy < r * r;
}

TEST(Color32Test, ChannelsRoundToTheNearestStepAndClamp) {
  // At the edges of rounding, 0.5 * 255 = 127.5 goes up to 128, 0.001 * 255 = 0.255 goes to 0 and
  // 0.003 * 255 = 0.765 goes to 1.
  struct Case {
    float in;
    std::uint8_t out;
  } cases[] = {{0, 0}, {1, 255}, {-0.5f, 0}, {2, 255}, {0.5f, 128}, {140 / 255.0f, 140}, {0.001f, 0}, {0.003f, 1}};
  for (const Case& c : cases) EXPECT_EQ(Color32::From({c.in, 0, 0, 0}).r, c.out) << c.in;
  // NaN fails every ordered comparison, so it can slip through a plain clamp; it must come out as
  // 0 and leave the other channels alone.
  EXPECT_EQ(Color32::From({std::nanf(""), 0, 0, 1}), (Color32{0, 0, 0, 255}));
}

TEST(Color32Test, AWordHoldsTheBytesInRgbaOrder) {
  const Color32 c{1, 2, 3, 4};
  const std::uint32_t word = c.Word();
  // Looks at the word in memory order, so the check holds whatever the machine's byte order.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&word);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(Color32::FromWord(word), c);
}

TEST(Color32Test, AnEightBitColourComesBackAsAnEqualColour) {
  // The match compares read-back pixels with authored colours: multiples of
  // 1/255 survive the trip to a pixel and back.
  for (int v = 0; v < 256; ++v) {
    const Color authored{v / 255.0f, (255 - v) / 255.0f, 1, v / 255.0f};
    const Color32 pixel = Color32::From(authored);
    EXPECT_EQ(pixel.r, v);
    EXPECT_EQ(pixel.g, 255 - v);
    EXPECT_TRUE(pixel.ToColor() == authored) << v;
  }
}

TEST(RenderTextureTest, SizesOutOfRangeAreRefused) {
  LogCapture log;
  EXPECT_EQ(RenderTexture::Create(0, 4), nullptr);
  EXPECT_EQ(RenderTexture::Create(4, -1), nullptr);
  // The other side is 1, so it is the length of the side that is refused and not the pixel count.
  EXPECT_EQ(RenderTexture::Create(RenderTexture::kMaxSide + 1, 1), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "refused"));
  auto texture = RenderTexture::Create(3, 2, "Glorp");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Words().size(), 6u);
  for (std::uint32_t w : texture->Words()) EXPECT_EQ(w, 0u);
}

TEST(RenderTextureTest, ASmallDiscCoversThePixelsWhoseCentresAreStrictlyInside) {
  auto t = RenderTexture::Create(4, 4);
  // The centre is the corner shared by four pixels, whose centres are each about 0.71 away; the
  // next nearest are about 1.58 away.
  t->StampDisc({2, 2}, 1, kInk);
  int covered = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) covered += t->Pixel(x, y) == kInk.Word();
  EXPECT_EQ(covered, 4);
  EXPECT_EQ(t->Pixel(1, 1), kInk.Word());
  EXPECT_EQ(t->Pixel(2, 2), kInk.Word());
  // (0.5, 1.5) lies 1.58 away; a radius of exactly the distance leaves the pixel out.
  auto edge = RenderTexture::Create(4, 4);
  // The disc sits on the centre of pixel (1, 0). Its neighbours' centres at x = 0.5 and 2.5 are
  // exactly 1 away, and 1 < 1 is false.
  edge->StampDisc({1.5f, 0.5f}, 1, kInk);
  EXPECT_EQ(edge->Pixel(0, 0), 0u);
  EXPECT_EQ(edge->Pixel(1, 0), kInk.Word());
  EXPECT_EQ(edge->Pixel(2, 0), 0u);
}

TEST(RenderTextureTest, StampsMatchThePixelRuleEverywhereEvenAcrossTheEdges) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-6, 38), rad(0.01f, 12);
  for (int round = 0; round < 300; ++round) {
    auto t = RenderTexture::Create(32, 24);
    // Centres span -6..38 across and -4.5..28.5 up, past every edge of the 32 by 24 texture.
    const Vector2 c{pos(rng), pos(rng) * 0.75f};
    // Every tenth round shrinks the radius to at most 0.6, so that some discs can fall between
    // pixel centres and cover nothing.
    const float r = round % 10 == 0 ? rad(rng) * 0.05f : rad(rng);
    t->StampDisc(c, r, kInk);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(t->Pixel(x, y) == kInk.Word(), InsideDisc(x, y, c.x, c.y, r))
            << "disc (" << c.x << ", " << c.y << ") r " << r << " at " << x << ", " << y;
  }
}

TEST(RenderTextureTest, DegenerateDiscsDrawNothing) {
  auto t = RenderTexture::Create(8, 8);
  t->StampDisc({4, 4}, 0, kInk);
  // A negative radius has to be caught before it is squared, or it would draw like a radius of 3.
  t->StampDisc({4, 4}, -3, kInk);
  t->StampDisc({4, 4}, std::nanf(""), kInk);
  t->StampDisc({std::nanf(""), 4}, 2, kInk);
  // An infinite radius draws nothing, unlike the huge finite one in the next test, which fills the
  // texture.
  t->StampDisc({4, 4}, INFINITY, kInk);
  // The disc ends at x = -97, so no run of pixels may be clamped onto column 0.
  t->StampDisc({-100, 4}, 3, kInk);
  for (std::uint32_t w : t->Words()) EXPECT_EQ(w, 0u);
}

TEST(RenderTextureTest, AHugeDiscFillsTheWholeTexture) {
  auto t = RenderTexture::Create(16, 9);
  // Each row's run reaches about a million pixels past both sides and must be cut to columns
  // 0..15.
  t->StampDisc({8, 4}, 1e6f, kInk);
  for (std::uint32_t w : t->Words()) EXPECT_EQ(w, kInk.Word());
}

TEST(RenderTextureTest, ALaterStampOverwritesAndClearResets) {
  auto t = RenderTexture::Create(8, 8);
  const Color32 other{0, 0, 255, 255};
  t->StampDisc({4, 4}, 3, kInk);
  t->StampDisc({4, 4}, 1, other);
  // The centre of (4, 4) is 0.71 from the middle, inside both discs; that of (2, 4) is 1.58 away,
  // inside the first only.
  EXPECT_EQ(t->Pixel(4, 4), other.Word());
  EXPECT_EQ(t->Pixel(2, 4), kInk.Word());
  t->Clear({9, 9, 9, 0});
  for (std::uint32_t w : t->Words()) EXPECT_EQ(w, (Color32{9, 9, 9, 0}).Word());
}

class ReadPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = RenderTexture::Create(4, 3);
    // Pixel (x, y) holds y * 4 + x + 1, so each value names its source, and a 0 in a copy means
    // nothing was written there.
    for (int i = 0; i < 12; ++i) source_->Words()[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i + 1);
    RenderTexture::SetActive(source_.get());
  }
  // The active texture is a raw pointer, so it is cleared before source_ releases the texture and
  // leaves it dangling.
  void TearDown() override { RenderTexture::SetActive(nullptr); }
  std::shared_ptr<RenderTexture> source_;
};

TEST_F(ReadPixelsTest, TheWholeTextureCopiesWordForWord) {
  Texture2D copy(4, 3);
  copy.ReadPixels(0, 0, 4, 3, 0, 0);
  copy.Apply();
  ASSERT_EQ(copy.GetPixels32().size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(copy.GetPixels32()[static_cast<std::size_t>(i)], static_cast<std::uint32_t>(i + 1));
}

TEST_F(ReadPixelsTest, PartsOutsideEitherTextureAreLeftOut) {
  Texture2D copy(3, 2);
  // Source columns 1..4 (4 is outside), rows 1..2, to (1, 0): only columns 1 and 2 land.
  copy.ReadPixels(1, 1, 4, 2, 1, 0);
  // The copy is 3 wide, so indices 3..5 are its second row. Source (3, 1) would land at x = 3,
  // just past the right edge.
  const auto px = copy.GetPixels32();
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[1], 6u);  // source (1, 1)
  EXPECT_EQ(px[2], 7u);  // source (2, 1)
  EXPECT_EQ(px[3], 0u);
  EXPECT_EQ(px[4], 10u);  // source (1, 2)
  EXPECT_EQ(px[5], 11u);
  Texture2D shifted(4, 3);
  // A negative destination skips the first two source columns and the first row. Pixel (2, 0)
  // would need source column 4, which does not exist, so it stays 0.
  shifted.ReadPixels(0, 0, 4, 3, -2, -1);
  EXPECT_EQ(shifted.GetPixels32()[0], 7u);  // source (2, 1) at (0, 0)
  EXPECT_EQ(shifted.GetPixels32()[2], 0u);
}

TEST_F(ReadPixelsTest, WithoutAnActiveTextureNothingIsRead) {
  RenderTexture::SetActive(nullptr);
  LogCapture log;
  Texture2D copy(4, 3);
  copy.ReadPixels(0, 0, 4, 3, 0, 0);
  for (std::uint32_t w : copy.GetPixels32()) EXPECT_EQ(w, 0u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no render texture is active"));
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("glorp_png_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(PngTest, APictureReadsBackWithItsTopRowFirstHoweverItIsPacked) {
  // All six pixels differ, so a swapped row, column or channel shows. The low alphas also show
  // that colours are stored without being multiplied by alpha.
  const std::vector<std::uint32_t> pixels = {
      Color32{255, 0, 0, 255}.Word(), Color32{0, 255, 0, 255}.Word(), Color32{0, 0, 255, 255}.Word(),  // bottom
      Color32{1, 2, 3, 4}.Word(),     Color32{0, 0, 0, 0}.Word(),     Color32{9, 8, 7, 6}.Word()};     // top
  for (PngPacking packing : {PngPacking::Fast, PngPacking::Small}) {
    SCOPED_TRACE(packing == PngPacking::Fast ? "fast" : "small");
    std::string error;
    const auto file = folder_ / "glorp.png";
    ASSERT_TRUE(WritePng(file, 3, 2, pixels, error, packing)) << error;

    png_image image{};
    // libpng refuses an image whose version field is not set.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // The format must be chosen before the buffer is sized, since PNG_IMAGE_SIZE depends on it: 3
    // * 2 * 4 = 24 bytes here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    const std::uint8_t top[] = {1, 2, 3, 4, 0, 0, 0, 0, 9, 8, 7, 6};
    const std::uint8_t bottom[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    EXPECT_TRUE(std::equal(top, top + 12, rgba.begin()));
    EXPECT_TRUE(std::equal(bottom, bottom + 12, rgba.begin() + 12));
  }
}

TEST_F(PngTest, ABadSizeOrAnUnwritablePlaceIsRefusedWithItsReason) {
  std::string error;
  const std::vector<std::uint32_t> four(4, 0);
  // Four words cannot fill 3 by 2 pixels, which need six.
  EXPECT_FALSE(WritePng(folder_ / "a.png", 3, 2, four, error));
  EXPECT_NE(error.find("size"), std::string::npos);
  // Here the size is right, so only the missing parent folder can make it fail.
  EXPECT_FALSE(WritePng(folder_ / "missing" / "b.png", 2, 2, four, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.png"));
}

}  // namespace
}  // namespace engine
