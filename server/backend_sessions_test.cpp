// Sessions: they end at sign-out and after an idle time, the table is
// bounded, and a user-name sign-in costs the same whether the name exists.

#include "server/password_hash.h"
#include "server/server_log.h"
#include "server/testing/backend_test_support.h"
#include "server/testing/log_capture.h"

namespace server::testing {
namespace {

class Sessions : public BackendFixture {
 protected:
  bool Live(const std::string& token) {
    const json reply = Event(token, "GET_TIME");
    return !reply.contains("error");
  }
  json Authenticate(const std::string& user, const std::string& password) {
    return Call({{"@class", "AuthenticationRequest"}, {"userName", user}, {"password", password}});
  }
};

TEST_F(Sessions, ASessionExpiresAfterItsIdleTime) {
  const std::int64_t idle = sessionLimits_.idleMs;
  const std::string token = DeviceLogin();
  sessionClock_->AdvanceMs(idle - 1);
  EXPECT_TRUE(Live(token));  // used: the idle time starts again
  sessionClock_->AdvanceMs(idle - 1);
  EXPECT_TRUE(Live(token));
  sessionClock_->AdvanceMs(idle);
  EXPECT_FALSE(Live(token));
  EXPECT_EQ(Event(token, "GET_TIME")["error"]["authentication"], "NOTAUTHORIZED");
}

TEST_F(Sessions, SignOutEndsTheSession) {
  const std::string token = DeviceLogin();
  const std::string other = DeviceLogin();
  const json reply = Call({{"@class", "EndSessionRequest"}, {"authToken", token}});
  EXPECT_FALSE(reply.contains("error")) << reply.dump();
  EXPECT_EQ(reply["@class"], "EndSessionResponse");
  EXPECT_FALSE(Live(token));
  EXPECT_TRUE(Live(other));  // the account's other session goes on
  EXPECT_EQ(Call({{"@class", "EndSessionRequest"}, {"authToken", token}})["error"]["authentication"],
            "NOTAUTHORIZED");
}

TEST_F(Sessions, AnAccountKeepsOnlyItsNewestSessions) {
  sessionLimits_.maxPerAccount = 2;
  Start();
  const std::string first = DeviceLogin("d"), second = DeviceLogin("d"), third = DeviceLogin("d");
  EXPECT_FALSE(Live(first));
  EXPECT_TRUE(Live(second));
  EXPECT_TRUE(Live(third));
}

TEST_F(Sessions, AFullTableDropsTheSessionUnusedForLongest) {
  sessionLimits_.maxSessions = 3;
  Start();
  LogCapture log;
  const std::string a = DeviceLogin("a"), b = DeviceLogin("b"), c = DeviceLogin("c");
  sessionClock_->AdvanceMs(1);
  EXPECT_TRUE(Live(a));  // b is now the one unused for longest
  const std::string d = DeviceLogin("d");
  EXPECT_FALSE(Live(b));
  for (const auto& token : {a, c, d}) EXPECT_TRUE(Live(token));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "sessions open"));
}

TEST_F(Sessions, AnUnknownUserNameCostsOnePasswordCheckAsAWrongPasswordDoes) {
  ASSERT_FALSE(Call({{"@class", "RegistrationRequest"}, {"displayName", "Ana"}, {"userName", "ana"},
                     {"password", "secret"}})
                   .contains("error"));
  // A device account given a user name but no password reads as unknown too.
  const std::string token = DeviceLogin();
  ASSERT_FALSE(Call({{"@class", "ChangeUserDetailsRequest"}, {"authToken", token}, {"userName", "pip"}})
                   .contains("error"));
  Authenticate("warm-up", "x");  // the first check may also make the decoy
  for (const char* user : {"ana", "bob", "pip"}) {
    SCOPED_TRACE(user);
    const auto before = PasswordChecksRun();
    EXPECT_EQ(Authenticate(user, "wrong")["error"], (json{{"DETAILS", "UNRECOGNISED"}}));
    EXPECT_EQ(PasswordChecksRun() - before, 1u);
  }
}

}  // namespace
}  // namespace server::testing
