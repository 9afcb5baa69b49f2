/*
 * Checks that a hash accepts its own password only, that salts differ, and that damaged hashes are
 * rejected.
 */
#include "server/password_hash.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(PasswordHash, VerifiesOnlyTheRightPassword) {
  for (auto strength : {HashStrength::Minimum, HashStrength::Interactive}) {
    const auto hash = HashPassword("s3cret", strength);
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->find("s3cret"), std::string::npos);
    EXPECT_TRUE(VerifyPassword("s3cret", *hash));
    EXPECT_FALSE(VerifyPassword("s3cret ", *hash));
    EXPECT_FALSE(VerifyPassword("", *hash));
  }
}

TEST(PasswordHash, SaltsEachHash) {
  // Equal passwords give different text, so hashes cannot be matched by comparing strings.
  EXPECT_NE(*HashPassword("same", HashStrength::Minimum), *HashPassword("same", HashStrength::Minimum));
}

TEST(PasswordHash, DamagedHashesNeverMatch) {
  auto hash = *HashPassword("pw", HashStrength::Minimum);
  // The empty and the 200-character text fail the length check; "plain" and the shortened hash get
  // through to libsodium, which rejects them.
  for (const std::string& damaged : {std::string(), std::string("plain"), hash.substr(0, hash.size() - 4),
                                     std::string(200, '$')})
    EXPECT_FALSE(VerifyPassword("pw", damaged)) << damaged;
}

}  // namespace
}  // namespace server
