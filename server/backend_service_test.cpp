/*
 * Drives a BackendService through JSON requests and checks both its replies and what it leaves in
 * its SQLite file. The fixture opens a service on an empty folder for each test; a sign-in or
 * registration yields a token, and the calls that act on that account carry it. Start() swaps the
 * service for a new one on the same file, which ends the sessions but must keep the accounts, so
 * tests that restart have to sign in again. Tests that open the file themselves drop service_
 * first, because a running service holds the file alone.
 */
#include "server/backend_service.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fstream>
#include <sstream>

#include "server/server_log.h"
#include "server/testing/backend_test_support.h"
#include "server/testing/log_capture.h"

namespace server::testing {
namespace {

// These helpers return the reply unchecked, so a test can look at a refusal; DeviceLogin, Ok and
// Details in the fixture instead fail the test when the reply has an error.
class Backend : public BackendFixture {
 protected:
  json Register(const std::string& user, const std::string& password, const std::string& name = "Ana") {
    return Call({{"@class", "RegistrationRequest"}, {"displayName", name}, {"userName", user}, {"password", password}});
  }
  json Authenticate(const std::string& user, const std::string& password) {
    return Call({{"@class", "AuthenticationRequest"}, {"userName", user}, {"password", password}});
  }
  // The fields come in by value, so the class and token are added to a copy and the caller's
  // object stays as it was.
  json Change(const std::string& token, json fields) {
    fields["@class"] = "ChangeUserDetailsRequest";
    fields["authToken"] = token;
    return Call(fields);
  }
  // With an empty token the request has no authToken at all and is a sign-in of its own; with a
  // token it concerns that session's account. The extra fields carry the linking flags.
  json Connect(const std::string& code, const std::string& token = "", json extra = json::object()) {
    extra["@class"] = "GooglePlayConnectRequest";
    extra["code"] = code;
    extra["redirectUri"] = "https://example.invalid/redirect";
    extra["displayName"] = "Gamer";
    if (!token.empty()) extra["authToken"] = token;
    return Call(extra);
  }
  // The verifier reaches the service only through Options() when it is opened, so the service has
  // to be restarted after setting it. Call this before signing in, since the restart ends open
  // sessions.
  void UseVerifier() {
    // A code "code-X" stands for games-services player "X".
    verifier_ = [](const std::string& code, const std::string&) -> std::optional<std::string> {
      // A search limited to position 0 matches only a prefix: "code-g1" passes and gives player
      // "g1", while "bogus" gives nullopt, the verifier's way of refusing a code.
      if (code.rfind("code-", 0) != 0) return std::nullopt;
      return code.substr(5);
    };
    Start();
  }
};

TEST_F(Backend, DeviceSignInCreatesTheAccountOnceAndFindsItAfter) {
  json first, second;
  DeviceLogin("device-a", &first);
  DeviceLogin("device-a", &second);
  EXPECT_EQ(first["newPlayer"], true);
  EXPECT_EQ(second["newPlayer"], false);
  EXPECT_EQ(first["userId"], second["userId"]);
  // Each sign-in opens a session of its own, so the tokens differ although the account is the
  // same.
  EXPECT_NE(first["authToken"], second["authToken"]);
  EXPECT_EQ(first["@class"], "DeviceAuthenticationResponse");
  json other;
  DeviceLogin("device-b", &other);
  EXPECT_NE(other["userId"], first["userId"]);
}

TEST_F(Backend, AccountsAndTheirDataSurviveARestart) {
  json first;
  std::string token = DeviceLogin("device-a", &first);
  Ok(token, "UNLOCK_DOG", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
  Fund(token, 120);
  // On a reply that is not const, operator[] adds a null for a missing key, so "not an object"
  // here means that there was no error.
  ASSERT_FALSE(Register("ana", "secret")["error"].is_object());
  const json before = Details(token);

  Start();  // a new process on the same file
  json again;
  token = DeviceLogin("device-a", &again);
  EXPECT_EQ(again["newPlayer"], false);
  EXPECT_EQ(again["userId"], first["userId"]);
  // The whole reply is compared, so a field lost or reset by the restart fails here. The fixture's
  // clock is not moved in between.
  EXPECT_EQ(Details(token), before);
  EXPECT_FALSE(Authenticate("ana", "secret").contains("error"));
}

TEST_F(Backend, CommittedRequestsSurviveACrash) {
  // The parent must let go of the file before the fork: the child opens it itself, a second
  // service on it would be refused, and an SQLite connection must not be carried across a fork.
  service_.reset();
  // The child commits a grant and dies without closing anything.
  EXPECT_EXIT(
      {
        Start();
        const std::string token = DeviceLogin();
        if (!service_->SetTestAccount(UserOf(token), true)) std::_Exit(1);
        Ok(token, "GRANT_SOFTCOIN", {{"AMOUNT", 77}});
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The child's Start() changed only the child's copy of service_, so the parent opens the file
  // anew and sees just what reached the disk. Both sides sign in with the default device id and so
  // reach the same account.
  Start();
  EXPECT_EQ(Details(DeviceLogin())["currency3"], 77);
}

TEST_F(Backend, NoAcknowledgedEventIsLostWhenTheProcessDiesUnderLoad) {
  constexpr int kSessions = 8;
  // fetch_add returns the old value, so the thread that draws 400, at the 401st answered event,
  // ends the child. Just one thread can draw that number, and the loops have no other way out.
  constexpr int kEvents = 400;
  // Counts of acknowledged grants, shared with the child that dies.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>) * kSessions, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  // The counters live in a shared mapping, so the child's increments stay visible to the parent
  // after the child is gone. In ordinary memory the fork would give the child its own copy and the
  // parent would read zeros.
  auto* acked = new (shared) std::atomic<int>[kSessions]{};
  service_.reset();
  EXPECT_EXIT(
      {
        Start();
        std::vector<std::string> tokens;
        for (int i = 0; i < kSessions; ++i) {
          // The token list is filled before a thread starts, so the threads read a vector that no
          // longer grows.
          tokens.push_back(DeviceLogin("load-" + std::to_string(i)));
          if (!service_->SetTestAccount(UserOf(tokens.back()), true)) std::_Exit(1);
        }
        std::atomic<int> sent{0};
        std::vector<std::thread> sessions;
        for (int i = 0; i < kSessions; ++i)
          sessions.emplace_back([&, i] {
            for (;;) {
              // The count rises only after a reply without error. The grant is 1, so a balance
              // equals the number of grants stored for that session.
              if (!Event(tokens[i], "GRANT_SOFTCOIN", {{"AMOUNT", 1}}).contains("error")) acked[i].fetch_add(1);
              // Dies with the other sessions' requests still under way.
              if (sent.fetch_add(1) == kEvents) std::_Exit(0);
            }
          });
        for (auto& t : sessions) t.join();
      },
      ::testing::ExitedWithCode(0), "");
  Start();
  for (int i = 0; i < kSessions; ++i) {
    SCOPED_TRACE(i);
    const std::int64_t stored = Details(DeviceLogin("load-" + std::to_string(i)))["currency3"];
    // A session sends one request at a time, so with 50 counted grants the balance may be 50, or
    // 51 if the process died between the commit and the count. 49 would mean that an acknowledged
    // grant was lost.
    EXPECT_GE(stored, acked[i].load());
    EXPECT_LE(stored, acked[i].load() + 1);  // at most the one in flight, durable but not yet answered
  }
  ::munmap(shared, sizeof(std::atomic<int>) * kSessions);
}

TEST_F(Backend, SessionsEndWithTheProcess) {
  const std::string token = DeviceLogin();
  Start();
  EXPECT_EQ(Event(token, "GET_TIME")["error"]["authentication"], "NOTAUTHORIZED");
}

TEST_F(Backend, RequestsOtherThanSignInNeedASession) {
  for (const char* kind : {"AccountDetailsRequest", "LogEventRequest", "ChangeUserDetailsRequest",
                           "SocialDisconnectRequest"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Call({{"@class", kind}})["error"]["authentication"], "NOTAUTHORIZED");
    // A token the service never gave out must read just like a missing one.
    EXPECT_EQ(Call({{"@class", kind}, {"authToken", "made-up"}})["error"]["authentication"], "NOTAUTHORIZED");
  }
}

TEST_F(Backend, MalformedRequestsGetAnErrorReply) {
  // The texts fail at successive stages: not JSON, JSON but not an object, no class, a class that
  // is not a string, and an unknown class. Parsing the reply also checks that each one is answered
  // with valid JSON.
  for (const char* text : {"", "nonsense", "[]", "{}", R"({"@class": 5})", R"({"@class": "FlyRequest"})"}) {
    SCOPED_TRACE(text);
    const json reply = json::parse(service_->HandleText(text));
    EXPECT_TRUE(reply["error"].is_object());
  }
  // An absent field is answered with REQUIRED, and one that is present but unusable with INVALID,
  // as for the device id of 129 characters and the attributes given as a number below.
  EXPECT_EQ(Call({{"@class", "DeviceAuthenticationRequest"}})["error"]["deviceId"], "REQUIRED");
  EXPECT_EQ(Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", std::string(129, 'x')}})["error"]["deviceId"],
            "INVALID");
  const std::string token = DeviceLogin();
  EXPECT_EQ(Call({{"@class", "LogEventRequest"}, {"authToken", token}})["error"]["eventKey"], "REQUIRED");
  EXPECT_EQ(Call({{"@class", "LogEventRequest"}, {"authToken", token}, {"eventKey", "GET_TIME"}, {"attributes", 3}})
                ["error"]["attributes"],
            "INVALID");
}

TEST_F(Backend, RepliesNameTheirKindAndEchoTheRequestId) {
  const json reply = Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "d"}, {"requestId", "r-7"}});
  EXPECT_EQ(reply["@class"], "DeviceAuthenticationResponse");
  EXPECT_EQ(reply["requestId"], "r-7");
}

TEST_F(Backend, AccountDetailsCarryCurrenciesLocationAndScriptData) {
  // Sent through Call because DeviceLogin takes neither a display name nor a caller. This token is
  // therefore missing from the fixture's user map, and the account id is taken from the reply.
  json login = Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "d"}, {"displayName", "Pip"}},
                    CallerContext{"PT"});
  const std::string token = login["authToken"];
  ASSERT_TRUE(service_->SetTestAccount(login["userId"], true));
  Ok(token, "GRANT_CARD", {{"CARD_NAME", "DOG_0003"}, {"AMOUNT", 2}});
  const json details = Details(token);
  EXPECT_EQ(details["@class"], "AccountDetailsResponse");
  EXPECT_EQ(details["userId"], login["userId"]);
  EXPECT_EQ(details["displayName"], "Pip");
  EXPECT_EQ(details["location"]["country"], "PT");
  for (const char* c : {"currency1", "currency2", "currency3", "currency4", "currency5", "currency6"})
    EXPECT_EQ(details[c], 0) << c;
  // Cards are counted by name in this map, apart from the six numbered currencies, which the card
  // grant leaves at 0. A card the account has none of is still listed, with 0.
  EXPECT_EQ(details["currencies"]["DOG_0003"], 2);
  EXPECT_EQ(details["currencies"]["SKILL_0000"], 0);
  EXPECT_EQ(details["currencies"].size(), 8u);
  EXPECT_TRUE(details["scriptData"].is_object());
}

TEST_F(Backend, RegistrationSignsInAndRefusesATakenName) {
  const json created = Register("ana", "secret", "Ana");
  EXPECT_EQ(created["newPlayer"], true);
  EXPECT_EQ(created["displayName"], "Ana");
  EXPECT_FALSE(Details(created["authToken"]).contains("error"));

  const json taken = Register("ana", "other");
  EXPECT_EQ(taken["error"]["USERNAME"], "TAKEN");
  EXPECT_EQ(taken["newPlayer"], false);
}

TEST_F(Backend, UserNameSignInChecksThePassword) {
  const json created = Register("ana", "secret");
  const json ok = Authenticate("ana", "secret");
  EXPECT_FALSE(ok.contains("error"));
  EXPECT_EQ(ok["userId"], created["userId"]);
  EXPECT_EQ(ok["newPlayer"], false);
  // Wrong password and unknown user read alike.
  EXPECT_EQ(Authenticate("ana", "Secret")["error"], (json{{"DETAILS", "UNRECOGNISED"}}));
  EXPECT_EQ(Authenticate("bob", "secret")["error"], (json{{"DETAILS", "UNRECOGNISED"}}));
  EXPECT_EQ(Authenticate("ana", "")["error"], (json{{"DETAILS", "UNRECOGNISED"}}));
}

TEST_F(Backend, PasswordsAreStoredOnlyAsHashes) {
  Register("ana", "correct horse battery staple");
  // FileBytes covers the journal too, where a fresh row may still be while the service runs.
  // Finding the hash prefix on the next line shows that the stored row was among the bytes
  // searched.
  EXPECT_EQ(FileBytes().find("correct horse battery staple"), std::string::npos);
  EXPECT_NE(FileBytes().find("$argon2id$"), std::string::npos);
}

TEST_F(Backend, ADeviceAccountGainsAUserNameAndPassword) {
  json login;
  const std::string token = DeviceLogin("d", &login);
  // The account has no password yet, so setting the first one needs no old password.
  EXPECT_FALSE(Change(token, {{"userName", "pip"}, {"newPassword", "pw1"}}).contains("error"));
  const json signedIn = Authenticate("pip", "pw1");
  EXPECT_EQ(signedIn["userId"], login["userId"]);
}

TEST_F(Backend, APasswordIsReplacedOnlyWithTheOldOne) {
  const std::string token = Register("ana", "old")["authToken"];
  EXPECT_EQ(Change(token, {{"newPassword", "new"}})["error"]["OLD_PASSWORD"], "INVALID");
  EXPECT_EQ(Change(token, {{"newPassword", "new"}, {"oldPassword", "wrong"}})["error"]["OLD_PASSWORD"], "INVALID");
  // The old password still signs in, which shows that the two refused changes left the stored hash
  // alone.
  EXPECT_FALSE(Authenticate("ana", "old").contains("error"));
  EXPECT_FALSE(Change(token, {{"newPassword", "new"}, {"oldPassword", "old"}}).contains("error"));
  EXPECT_TRUE(Authenticate("ana", "old").contains("error"));
  EXPECT_FALSE(Authenticate("ana", "new").contains("error"));
}

TEST_F(Backend, DisplayNameAndUserNameChanges) {
  Register("ana", "pw");
  const std::string token = DeviceLogin();
  EXPECT_EQ(Change(token, {{"userName", "ana"}, {"newPassword", "x"}})["error"]["USERNAME"], "TAKEN");
  EXPECT_EQ(Change(token, {{"displayName", ""}})["error"]["displayName"], "INVALID");
  // 65 bytes is one over the byte limit and gets the general INVALID. A name within that limit but
  // with too many characters gets TOO_LONG, as the next test shows with 17 letters.
  EXPECT_EQ(Change(token, {{"displayName", std::string(65, 'a')}})["error"]["displayName"], "INVALID");
  EXPECT_FALSE(Change(token, {{"displayName", "Pip"}}).contains("error"));
  EXPECT_EQ(Details(token)["displayName"], "Pip");
}

TEST_F(Backend, ADisplayNameChangeIsHeldToTheNameRule) {
  const std::string token = DeviceLogin();
  std::string longest;  // sixteen code points of four bytes: the byte limit
  while (longest.size() < 64) longest += "\xF0\x9F\x90\xB6";
  // An empty problem means the name is accepted and must then read as stored; otherwise problem is
  // the expected error and stored is not used. The length rule counts code points: the 64 bytes of
  // longest pass as 16, while 17 plain letters do not.
  const struct {
    std::string typed, problem, stored;
  } cases[] = {
      {"  Ann  ", "", "Ann"},
      {longest, "", longest},
      {std::string(17, 'a'), "TOO_LONG", ""},
      {"   ", "EMPTY", ""},
      {"<i>Ann", "ANGLE_BRACKET", ""},
      {"An\tn", "CONTROL_CHARACTER", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Read anew for each case, because the accepted names change it: by the third case it is the
    // sixteen-character one.
    const std::string before = Details(token)["displayName"];
    const json reply = Change(token, {{"displayName", c.typed}});
    if (c.problem.empty()) {
      EXPECT_FALSE(reply.contains("error")) << reply.dump();
      EXPECT_EQ(Details(token)["displayName"], c.stored);
    } else {
      EXPECT_EQ(reply["error"]["displayName"], c.problem);
      EXPECT_EQ(Details(token)["displayName"], before);
    }
  }
}

TEST_F(Backend, GamesServicesSignInIsRefusedWithoutAVerifier) {
  // The fixture's verifier_ starts out empty, so the service was opened without one, and even a
  // well-formed code is refused.
  EXPECT_EQ(Connect("code-g1")["error"]["code"], "NOT_SUPPORTED");
}

TEST_F(Backend, GamesServicesSignInCreatesThenFindsTheAccount) {
  UseVerifier();
  EXPECT_EQ(Connect("bogus")["error"]["code"], "UNRECOGNISED");
  const json first = Connect("code-g1");
  EXPECT_EQ(first["newPlayer"], true);
  EXPECT_EQ(first["displayName"], "Gamer");
  const json second = Connect("code-g1");
  EXPECT_EQ(second["newPlayer"], false);
  EXPECT_EQ(second["userId"], first["userId"]);
}

TEST_F(Backend, GamesServicesLinkJoinsTheSignedInAccountButNeverAnother) {
  UseVerifier();
  json device;
  const std::string token = DeviceLogin("d", &device);
  // With both flags false the request asks to link the identity to the signed-in account, and not
  // to move to another account that already has it.
  const json noSwitch = {{"doNotLinkToCurrentPlayer", false}, {"switchIfPossible", false}};
  const json linked = Connect("code-g1", token, noSwitch);
  EXPECT_EQ(linked["userId"], device["userId"]);
  // Signing in with the code alone now finds the device's account, so the link was stored and not
  // just echoed in the reply.
  EXPECT_EQ(Connect("code-g1")["userId"], device["userId"]);

  json other;
  const std::string otherToken = DeviceLogin("d2", &other);
  // Player "g1" belongs to the first account and switching is off, so the request fails instead of
  // moving the identity or changing accounts.
  EXPECT_EQ(Connect("code-g1", otherToken, noSwitch)["error"]["code"], "ACCOUNT_ALREADY_LINKED");

  // Unlinked, the identity is free for the other account.
  EXPECT_FALSE(Call({{"@class", "SocialDisconnectRequest"}, {"authToken", token}, {"systemId", "GY"}}).contains("error"));
  EXPECT_EQ(Connect("code-g1", otherToken, noSwitch)["userId"], other["userId"]);
}

TEST_F(Backend, DamagedStoredDataIsReportedAndLeftAsItIs) {
  Fund(DeviceLogin(), 5);
  ExecSql("UPDATE accounts SET script_data = '{broken'");
  // ExecSql has stopped the service. It must open again despite the damaged row; the refusal comes
  // at that account's own sign-in.
  Start();
  LogCapture log;
  // This is DeviceLogin's default device id, sent through Call because DeviceLogin would fail the
  // test on the expected error.
  EXPECT_EQ(Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "device-1"}})["error"]["account"],
            "DAMAGED");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "damaged"));
  service_.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT script_data, c3 FROM accounts", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // SQLite owns this text and frees it when the statement is finalized, so it is compared before
  // that.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "{broken");
  // The 5 granted before the damage are still there, so the refused sign-in did not replace the
  // row with a fresh account.
  EXPECT_EQ(sqlite3_column_int64(s, 1), 5);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(Backend, ASecondServiceOnTheSameFileIsRefused) {
  DeviceLogin();
  LogCapture log;
  // The fixture's own service still has the file open, and Open reports the refusal as a null
  // pointer.
  EXPECT_EQ(BackendService::Open(Options()), nullptr);
}

TEST_F(Backend, AFileThatIsNotAStoreIsRefused) {
  service_.reset();
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // Open reads it. It must not be empty, since SQLite takes an empty file for a new database.
  std::ofstream(DatabasePath(), std::ios::trunc) << "this is not a database, just text that is long enough";
  LogCapture log;
  EXPECT_EQ(BackendService::Open(Options()), nullptr);
  EXPECT_GT(log.Count(LogLevel::Error), 0u);
}

TEST_F(Backend, PushedMessagesReachTheSink) {
  std::vector<std::pair<std::string, json>> pushed;
  service_->SetMessageSink([&](const std::string& player, const json& message) { pushed.emplace_back(player, message); });
  service_->PushMessage("p1", {{"@class", "MatchNotFoundMessage"}});
  // Checked without waiting, so the sink has to run before PushMessage returns.
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].first, "p1");
  EXPECT_EQ(pushed[0].second["@class"], "MatchNotFoundMessage");
}

}  // namespace
}  // namespace server::testing
