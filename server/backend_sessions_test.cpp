// Sessions: they end at sign-out and after an idle time, the table is
// bounded, and a user-name sign-in costs the same whether the name exists.

#include <future>
#include <optional>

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

// A full table ends no other account's live session to make room: the new
// sign-in is refused, and no account is made for it.
TEST_F(Sessions, AFullTableRefusesNewSignInsAndEndsNoOtherAccountsSession) {
  sessionLimits_.maxSessions = 3;
  Start();
  LogCapture log;
  const std::string a = DeviceLogin("a"), b = DeviceLogin("b"), c = DeviceLogin("c");
  sessionClock_->AdvanceMs(1);
  EXPECT_TRUE(Live(a));  // b is now the one unused for longest, which a full table used to end
  const json refused = Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "d"}});
  EXPECT_EQ(refused["error"], (json{{"authentication", "SERVER_FULL"}}));
  EXPECT_FALSE(refused.contains("authToken"));
  for (const auto& token : {a, b, c}) EXPECT_TRUE(Live(token));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "sessions open"));
  // An account with a session of its own signs in again in its place.
  const std::string again = DeviceLogin("a");
  EXPECT_FALSE(Live(a));
  for (const auto& token : {again, b, c}) EXPECT_TRUE(Live(token));
  // Room again once a session ends; the refused device had no account made.
  ASSERT_FALSE(Call({{"@class", "EndSessionRequest"}, {"authToken", b}}).contains("error"));
  json reply;
  DeviceLogin("d", &reply);
  EXPECT_EQ(reply["newPlayer"], true);
}

// New accounts and sign-ins are bounded per network address and time: a
// burst, then a steady rate; other addresses, and the game's own process,
// are not held back by them.
TEST_F(Sessions, NewAccountsAndSignInsAreBoundedPerAddressAndTime) {
  BackendOptions options = Options();
  options.signIns.newAccountsBurst = 3;
  options.signIns.newAccountsPerSecond = 0.5;
  options.signIns.signInsBurst = 6;
  options.signIns.signInsPerSecond = 1;
  service_.reset();
  service_ = BackendService::Open(options);
  ASSERT_NE(service_, nullptr);
  const CallerContext here{"", "", "198.51.100.7"}, there{"", "", "203.0.113.9"};
  auto signIn = [&](const std::string& device, const CallerContext& from) {
    return Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", device}}, from);
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(signIn("new-" + std::to_string(i), here)["newPlayer"], true) << i;
  EXPECT_EQ(signIn("new-3", here)["error"], (json{{"rate", "TOO_MANY_NEW_ACCOUNTS"}}));
  // Known accounts still sign in, up to the sign-ins' own bound.
  EXPECT_EQ(signIn("new-0", here)["newPlayer"], false);
  EXPECT_EQ(signIn("new-1", here)["newPlayer"], false);
  EXPECT_EQ(signIn("new-2", here)["error"], (json{{"rate", "TOO_MANY_SIGN_INS"}}));
  EXPECT_EQ(Call({{"@class", "AuthenticationRequest"}, {"userName", "u"}, {"password", "p"}}, here)["error"],
            (json{{"rate", "TOO_MANY_SIGN_INS"}}));
  EXPECT_EQ(signIn("far", there)["newPlayer"], true);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(signIn("in-process-" + std::to_string(i), {})["newPlayer"], true) << i;
  // Time gives them back at their rates.
  sessionClock_->AdvanceMs(2000);
  EXPECT_EQ(signIn("new-3", here)["newPlayer"], true);
  EXPECT_EQ(signIn("new-4", here)["error"], (json{{"rate", "TOO_MANY_NEW_ACCOUNTS"}}));
  EXPECT_EQ(signIn("new-3", here)["error"], (json{{"rate", "TOO_MANY_SIGN_INS"}}));
}

// The network's way to a device sign-in: no thread waits for the store's
// writer, and the checks and replies are Handle's.
TEST_F(Sessions, ADeviceSignInHandedOnGetsWhatHandleGives) {
  BackendOptions options = Options();
  options.signIns.signInsBurst = 3;
  options.signIns.signInsPerSecond = 0.001;
  service_.reset();
  service_ = BackendService::Open(options);
  ASSERT_NE(service_, nullptr);
  auto handedOn = [&](const json& request, const CallerContext& caller = {}) -> std::optional<json> {
    std::promise<json> reply;
    if (!service_->HandleAsync(request, caller, [&](json r) { reply.set_value(std::move(r)); })) return std::nullopt;
    return reply.get_future().get();
  };
  auto device = [](json fields) {
    fields["@class"] = "DeviceAuthenticationRequest";
    return fields;
  };
  // A new device's account is made and durable before the reply.
  const auto made = handedOn(device({{"deviceId", "dev-1"}, {"requestId", "r1"}}));
  ASSERT_TRUE(made);
  EXPECT_EQ((*made)["@class"], "DeviceAuthenticationResponse");
  EXPECT_EQ((*made)["requestId"], "r1");
  EXPECT_EQ((*made)["newPlayer"], true);
  ASSERT_TRUE((*made)["authToken"].is_string());
  EXPECT_EQ(Call({{"@class", "AccountDetailsRequest"}, {"authToken", (*made)["authToken"]}})["userId"],
            (*made)["userId"]);

  const json cases[] = {
      device({{"deviceId", "dev-1"}, {"requestId", "r2"}}),
      device({{"requestId", "r3"}}),
      device({{"deviceId", std::string(4096, 'x')}}),
      device({{"deviceId", "dev-2"}, {"displayName", 7}}),
      device({{"deviceId", json::array({1, 2})}}),
  };
  for (const json& request : cases) {
    SCOPED_TRACE(request.dump().substr(0, 80));
    auto reply = handedOn(request);
    ASSERT_TRUE(reply);
    json direct = Call(request);
    EXPECT_EQ(reply->contains("authToken"), direct.contains("authToken"));
    reply->erase("authToken"), direct.erase("authToken");
    EXPECT_EQ(*reply, direct);
  }
  // Others are not taken: the caller runs them with Handle.
  EXPECT_FALSE(handedOn(json{{"@class", "AccountDetailsRequest"}}));
  EXPECT_FALSE(handedOn(json{{"deviceId", "dev-1"}}));
  EXPECT_FALSE(handedOn(json::array({1})));

  // Both ways draw on one bound per address.
  const CallerContext here{"", "", "198.51.100.7"};
  for (int i = 0; i < 2; ++i) EXPECT_EQ((*handedOn(device({{"deviceId", "dev-1"}}), here))["newPlayer"], false);
  EXPECT_EQ(Call(device({{"deviceId", "dev-1"}}), here)["newPlayer"], false);
  EXPECT_EQ((*handedOn(device({{"deviceId", "dev-1"}}), here))["error"], (json{{"rate", "TOO_MANY_SIGN_INS"}}));
  EXPECT_EQ(Call(device({{"deviceId", "dev-1"}}), here)["error"], (json{{"rate", "TOO_MANY_SIGN_INS"}}));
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
