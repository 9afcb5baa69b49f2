/*
 * Checks the vector helpers against small hand-worked values, including coincident points, ratios
 * outside 0 to 1 and the text the comparison logs. The tests are independent of each other; the
 * one that captures the debug log installs a sink and takes it off again itself.
 */
#include "framework/core/vector_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/debug_log.h"

namespace Zelvo {
namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

TEST(VectorHelper, DirectionAndDistance) {
  EXPECT_EQ(VectorHelper::GetDirection({1, 1, 1}, {1, 4, 1}), Vector3(0, 1, 0));
  EXPECT_EQ(VectorHelper::GetDirection({1, 1, 1}, {1, 1, 1}), Vector3());
  EXPECT_FLOAT_EQ(VectorHelper::GetDistance({0, 0, 0}, {3, 4, 0}), 5);
}

TEST(VectorHelper, ParametricT) {
  // The ends differ only in y, so the result is (3 - 1) / (5 - 1) = 0.5 and the sevens are
  // ignored.
  EXPECT_FLOAT_EQ(VectorHelper::GetParametricTVector({0, 5, 0}, {0, 1, 0}, {7, 3, 7}), 0.5f);
  EXPECT_FLOAT_EQ(VectorHelper::GetParametricTVector({1, 1, 1}, {1, 1, 1}, {7, 3, 7}), 0);
  EXPECT_FLOAT_EQ(VectorHelper::GetParametricTVector({10, 0, 0}, {0, 0, 0}, {2.5f, 9, 9}), 0.25f);
  EXPECT_FLOAT_EQ(VectorHelper::GetParametricTVector({0, 0, 4}, {0, 0, 0}, {9, 9, 1}), 0.25f);
}

TEST(VectorHelper, Lerps) {
  EXPECT_EQ(VectorHelper::Lerp(Vector2(0, 0), Vector2(2, 4), 0.5f), Vector2(1, 2));
  EXPECT_EQ(VectorHelper::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), 0.5f), Vector3(1, 2, 3));
  EXPECT_EQ(VectorHelper::Lerp(Vector4(0, 0, 0, 0), Vector4(2, 4, 6, 8), 0.5f), Vector4(1, 2, 3, 4));
  EXPECT_EQ(VectorHelper::Lerp(Vector3(0, 0, 0), Vector3(2, 4, 6), Vector3(0, 0.5f, 1)), Vector3(0, 2, 6));
  // Ratios beyond the ends extrapolate: 2 * 2 = 4 and 4 * -1 = -4.
  EXPECT_EQ(VectorHelper::Lerp(Vector2(0, 0), Vector2(2, 4), Vector2(2, -1)), Vector2(4, -4));
}

TEST(VectorHelper, ApproximatelyWritesFourDebugLines) {
  std::vector<std::string> lines;
  DebugLog::SetSink([&](DebugLog::Kind, std::string_view s) { lines.emplace_back(s); });
  EXPECT_FALSE(VectorHelper::Approximately({0, 0, 0}, {0.5f, 0, 2}, 1));
  // The sink writes to the local lines, so it is removed before that vector goes away and before
  // the second comparison logs.
  DebugLog::SetSink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"False", "x-x: 0.5? True", "y-y: 0? True", "z-z: 2? False"}));
  EXPECT_TRUE(VectorHelper::Approximately({1, 2, 3}, {1, 2, 3}, 0));
}

TEST(VectorHelper, DirectionPicksUpDownRightOrLeft) {
  struct Case {
    Vector3 v, expected;
  } cases[] = {{{0, 0, 1}, {-1, 0, 0}}, {{1, 1, 0}, {0, 1, 0}}, {{0, -3, 0}, {0, -1, 0}},
               {{5, 0, 0}, {1, 0, 0}},  {{-5, 0, 1}, {-1, 0, 0}}, {{0, 0, 0}, {-1, 0, 0}}};
  // (0, 0, 1) and the zero vector lean neither up, down nor right, so they reach the final left.
  for (const Case& c : cases) EXPECT_EQ(VectorHelper::Direction(c.v), c.expected);
}

}  // namespace
}  // namespace Zelvo
