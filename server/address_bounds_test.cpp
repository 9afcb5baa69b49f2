#include "server/address_bounds.h"

#include <gtest/gtest.h>

#include <string>

namespace server {
namespace {

TEST(AddressBuckets, AnAddressHasABurstThenItsRate) {
  AddressBuckets buckets(3, 2);  // three at once, then two a second
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(buckets.Take("a", 0)) << i;
  EXPECT_FALSE(buckets.Take("a", 0));
  EXPECT_TRUE(buckets.Take("b", 0));  // another address has its own
  EXPECT_FALSE(buckets.Take("a", 499));
  EXPECT_TRUE(buckets.Take("a", 500));
  EXPECT_FALSE(buckets.Take("a", 500));
  // Never more than the burst, however long it rested.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(buckets.Take("a", 1'000'000)) << i;
  EXPECT_FALSE(buckets.Take("a", 1'000'000));
}

// Addresses that did something lately are kept, rested ones forgotten, so
// many addresses cost memory only while they are busy.
TEST(AddressBuckets, OnlyAddressesActiveLatelyAreKept) {
  AddressBuckets buckets(2, 1);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(buckets.Take("10.0." + std::to_string(i), 0));
  EXPECT_GE(buckets.Tracked(), 4000u);
  ASSERT_TRUE(buckets.Take("10.0.0", 0));
  ASSERT_FALSE(buckets.Take("10.0.0", 0));  // a busy one keeps its count through a sweep
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(buckets.Take("10.1." + std::to_string(i), 1000));
  EXPECT_LT(buckets.Tracked(), 6000u);
  // Forgotten, it would have its whole burst again.
  EXPECT_TRUE(buckets.Take("10.0.0", 1000));
  EXPECT_FALSE(buckets.Take("10.0.0", 1000));
}

}  // namespace
}  // namespace server
