/*
 * Checks that random picks reach every element, repeat under the same seed and refuse an empty
 * array.
 */
#include "framework/core/extension_methods.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

TEST(ExtensionMethods, RandomItemDrawsEveryIndexAndFollowsTheEngineSeed) {
  std::vector<int> items{10, 20, 30};
  std::set<int> seen;
  engine::Random::InitState(7);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i) {
    first.push_back(ExtensionMethods::RandomItem(items));
    seen.insert(first.back());
  }
  EXPECT_EQ(seen, (std::set<int>{10, 20, 30}));
  // Seeding again restarts the sequence, so the same array must give the same hundred picks in
  // order.
  engine::Random::InitState(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ExtensionMethods::RandomItem(items), first[static_cast<std::size_t>(i)]);
  EXPECT_THROW(ExtensionMethods::RandomItem(std::vector<int>{}), std::out_of_range);
}
