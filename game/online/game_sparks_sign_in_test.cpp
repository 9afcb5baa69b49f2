/*
 * Drives the manager's sign-in, registration, linking and display-name calls against scripted
 * backend replies. A typical test makes one call, checks the request that went out, answers it,
 * and then checks the manager's state, the player record, the callbacks and the requests that
 * followed. The fixture gathers bus events and callback answers in members, so a test that loops
 * over cases has to clear or re-baseline whichever of them it checks again. A request has to be
 * sent before it can be answered, and one answer may set off further requests, which is why
 * LastSent can change between two checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/testing/online_test_support.h"

namespace Net::testing {
namespace {

using platform::AuthenticationResponse;

// The callbacks built here write into optionals that start empty, so a test can tell "never
// called" from "called with an error" or "called with false".
class SignInTest : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    // A count rather than a flag, so that an event raised twice shows up as well as a missing one.
    loggedInListener_ = Zelvo::Notifications<>::Connect("OnNetLoggedIn", Zelvo::Callback<>([this] { ++loggedIn_; }));
    errorListener_ = Zelvo::Notifications<Json>::Connect(
        "OnNetLogginError", Zelvo::Callback<Json>([this](const Json& e) { errors_.push_back(e); }));
  }

  // Keeps the whole reply, failures included: after a refused request reply_ is set and holds an
  // "error" member. A later answer overwrites an earlier one.
  GameSparksClient::AuthenticationCallback Keep() {
    return GameSparksClient::AuthenticationCallback(
        [this](const AuthenticationResponse& reply) { reply_ = reply.JSONData(); });
  }
  Zelvo::Callback<bool> KeepBool() {
    return Zelvo::Callback<bool>([this](bool ok) { answer_ = ok; });
  }
  // Looks through all requests sent so far, because others may follow the event. Attributes are
  // compared as a whole, so an extra one makes the match fail. They are read only once the key has
  // matched, since requests such as sign-ins carry no event key.
  bool AnyEvent(const std::string& key, const Json& attributes) const {
    for (std::size_t i = 0; i < SentCount(); ++i) {
      const Json r = Sent(i);
      if (r.value("eventKey", "") == key && r["attributes"] == attributes) return true;
    }
    return false;
  }
  // Gives the service the signed-in account's user id, as an account read does.
  void ReadAccountOf(const std::string& userId) {
    // The call only sends the read; the user id arrives with the reply, so both steps are needed
    // before a link can be compared with it.
    manager_->RefreshPlayerData({});
    AnswerOk(Json{{"userId", userId}, {"scriptData", Json::object()}});
  }

  int loggedIn_ = 0;
  std::vector<Json> errors_;
  engine::Connection loggedInListener_, errorListener_;  // off the bus with the test
  std::optional<Json> reply_;
  std::optional<bool> answer_;
};

TEST_F(SignInTest, DeviceSignInSendsNothingOfTheGameAndReadsTheAccount) {
  // "Chosen name" goes in but must not reach the request; the name the manager shows afterwards is
  // the one from the reply.
  manager_->DeviceLoginPlayer("Chosen name", Keep());
  const Json request = LastSent();
  EXPECT_EQ(request["@class"], "DeviceAuthenticationRequest");
  EXPECT_FALSE(request.contains("displayName"));
  AnswerOk(SignedIn("Backend name"));
  EXPECT_TRUE(manager_->IsPlayerAuthenticated());
  EXPECT_EQ(manager_->DisplayName(), "Backend name");
  EXPECT_EQ(loggedIn_, 1);
  ASSERT_TRUE(reply_);
  EXPECT_EQ((*reply_)["displayName"], "Backend name");
  // A new request by now: the successful sign-in made the manager ask for the account details.
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
}

TEST_F(SignInTest, FailedDeviceSignInReportsOnTheBusAndToTheCaller) {
  manager_->DeviceLoginPlayer(Keep());
  AnswerError(Json{{"deviceId", "timeout"}});
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  ASSERT_EQ(errors_.size(), 1u);
  // The bus carries the bare error object, while the caller gets the full reply with that object
  // under "error".
  EXPECT_EQ(errors_[0], (Json{{"deviceId", "timeout"}}));
  ASSERT_TRUE(reply_);
  EXPECT_TRUE(reply_->contains("error"));
  EXPECT_EQ(loggedIn_, 0);
  // The sign-in itself is the one request, so a failure asks for no account details.
  EXPECT_EQ(SentCount(), 1u);
}

TEST_F(SignInTest, ADeviceSignInNeverAnsweredFailsWithATimeout) {
  // The boot offers its retry panel for an error whose text holds "timeout".
  auto clock = std::make_shared<engine::ManualClock>();
  // With a manual clock the timeout passes without the test waiting for it.
  engine::Time::SetClock(clock);
  manager_->DeviceLoginPlayer(Keep());
  // Moves by exactly the request timeout, so reaching the limit already has to count as expired;
  // the frame that follows gives the client its turn to notice.
  clock->AdvanceSeconds(platform::BackendClient::Instance().RequestTimeout());
  Frame();
  // Done before the checks, because a failing ASSERT returns from the test and would skip a reset
  // placed after it.
  engine::Time::SetClock(nullptr);
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].dump().find("timeout"), std::string::npos) << errors_[0].dump();
  ASSERT_TRUE(reply_);
  EXPECT_TRUE(reply_->contains("error"));
}

TEST_F(SignInTest, DeviceSignInWhileSignedInIsSentAnyway) {
  SignInByDevice();
  const std::size_t before = SentCount();
  manager_->DeviceLoginPlayer({});
  EXPECT_EQ(SentCount(), before + 1);
  AnswerOk(SignedIn());
  // One event from SignInByDevice and one from this second sign-in.
  EXPECT_EQ(loggedIn_, 2);
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
}

TEST_F(SignInTest, UserNameSignInKeepsTheAccountInTheRecordProtected) {
  manager_->LoginPlayer("ann", "s3cret-pass", Keep());
  const Json request = LastSent();
  EXPECT_EQ(request["@class"], "AuthenticationRequest");
  EXPECT_EQ(request["userName"], "ann");
  AnswerOk(SignedIn("Ann"));
  EXPECT_TRUE(manager_->IsPlayerAuthenticated());
  EXPECT_EQ(Record().Username, "ann");
  EXPECT_EQ(Record().Password, "s3cret-pass");
  // The record gives the password back in plain form, but the stored text must not contain it. The
  // emptiness check below keeps this from passing merely because nothing was stored.
  EXPECT_EQ(StoredRecord().find("s3cret-pass"), std::string::npos);
  const std::string stored = StoredRecord();
  EXPECT_FALSE(stored.empty());
  EXPECT_TRUE(reply_);
  EXPECT_EQ(loggedIn_, 0);  // no bus event on this path
  // The reply says "Ann", yet this path does not take the name from it, unlike the device sign-in.
  EXPECT_EQ(manager_->DisplayName(), "");
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
}

TEST_F(SignInTest, FailedUserNameSignInChangesNothing) {
  // Filled in beforehand so that an overwrite or a clearing by the failed sign-in would show.
  Record().Username = "old";
  Record().Password = "old-pass";
  manager_->LoginPlayer("ann", "wrong", Keep());
  AnswerError(Json{{"DETAILS", "UNRECOGNISED"}});
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_EQ(Record().Username, "old");
  EXPECT_EQ(Record().Password, "old-pass");
  EXPECT_TRUE(reply_);
  // On this path the failure goes to the callback alone, not to the bus.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SignInTest, UserNameSignInWhileSignedInSendsNothingAndAnswersAtOnce) {
  SignInByDevice();
  const std::size_t before = SentCount();
  manager_->LoginPlayer("ann", "pass", Keep());
  EXPECT_EQ(SentCount(), before);
  ASSERT_TRUE(reply_);  // answered inside the call: nothing will come later
  EXPECT_TRUE(reply_->contains("error"));
  manager_->LoginPlayer("ann", "pass", GameSparksClient::AuthenticationCallback());  // nothing to answer
}

// The three-argument LoginPlayer registers first and lets the reply decide whether to sign in. A
// reply without an error goes on, and so does the taken name with newPlayer false; an error with
// newPlayer true, or without that field, stops there and is reported on the bus.
TEST_F(SignInTest, RegisterOrSignIn) {
  struct Case {
    const char* name;
    Json registrationReply;
    bool authenticates;
  } cases[] = {
      {"made now", SignedIn("Ann", "user-9", true), true},
      {"name taken", Json{{"error", {{"USERNAME", "TAKEN"}}}, {"newPlayer", false}}, true},
      {"refused", Json{{"error", {{"USERNAME", "INVALID"}}}}, false},
      {"refused as new", Json{{"error", {{"PASSWORD", "WEAK"}}}, {"newPlayer", true}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Forget();
    errors_.clear();
    manager_->LoginPlayer("Ann", "ann", "pass");
    EXPECT_EQ(LastSent()["@class"], "RegistrationRequest");
    EXPECT_EQ(LastSent()["displayName"], "Ann");
    Answer(c.registrationReply);
    if (c.authenticates) {
      const Json auth = LastSent();
      EXPECT_EQ(auth["@class"], "AuthenticationRequest");
      EXPECT_EQ(auth["userName"], "ann");
      EXPECT_EQ(auth["password"], "pass");
      // Refusing the sign-in also keeps the player signed out; once signed in, the next case's
      // call would send nothing.
      AnswerError(Json{{"DETAILS", "UNRECOGNISED"}});
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_EQ(errors_[0], (Json{{"DETAILS", "UNRECOGNISED"}}));
    } else {
      EXPECT_EQ(SentCount(), 1u);
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_EQ(errors_[0], c.registrationReply["error"]);
    }
  }
}

TEST_F(SignInTest, RegisterOrSignInSignsInAndReadsTheAccount) {
  manager_->LoginPlayer("Ann", "ann", "pass");
  // The first answer is for the registration, the second for the sign-in it sets off; together
  // they raise a single logged-in event.
  AnswerOk(SignedIn("Ann", "user-9", true));
  AnswerOk(SignedIn("Ann", "user-9"));
  EXPECT_TRUE(manager_->IsPlayerAuthenticated());
  EXPECT_EQ(loggedIn_, 1);
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
  EXPECT_FALSE(Record().Username.has_value());  // this path keeps no account
  // Signed in now: a second call sends nothing.
  const std::size_t before = SentCount();
  manager_->LoginPlayer("Ann", "ann", "pass");
  EXPECT_EQ(SentCount(), before);
}

TEST_F(SignInTest, GivingTheAccountAUserName) {
  SignInByDevice();
  // Starts unset, so comparing it with false later also proves that the callback ran.
  std::optional<bool> refused;
  manager_->RegisterWithUsernamePassword(
      "ann", "pass", Zelvo::Callback<platform::ChangeUserDetailsResponse>(
                         [&](const platform::ChangeUserDetailsResponse& r) { refused = r.HasErrors(); }));
  const Json request = LastSent();
  EXPECT_EQ(request["@class"], "ChangeUserDetailsRequest");
  EXPECT_EQ(request["userName"], "ann");
  EXPECT_EQ(request["newPassword"], "pass");
  // The record holds no password yet, so there is no old one to send.
  EXPECT_FALSE(request.contains("oldPassword"));
  AnswerOk();
  EXPECT_EQ(refused, false);
  EXPECT_EQ(Record().Username, "ann");
  EXPECT_EQ(Record().Password, "pass");
  EXPECT_TRUE(AnyEvent("ACCOUNT_LOGIN_DATA", Json{{"LOGIN_TYPE", "LOGIN_UP"}, {"LOGIN_VALUE", 1}}));
}

TEST_F(SignInTest, ANewPasswordForAnAccountThatHasOneSendsTheOldOne) {
  SignInByDevice();
  // The manager takes oldPassword from the record, so setting it here is enough to make the
  // account one that has a password.
  Record().Password = "old-secret";
  manager_->RegisterWithUsernamePassword("ann", "new-secret", {});
  const Json request = LastSent();
  EXPECT_EQ(request["newPassword"], "new-secret");
  EXPECT_EQ(request["oldPassword"], "old-secret");
  AnswerOk();
  EXPECT_EQ(Record().Password, "new-secret");
}

TEST_F(SignInTest, ARefusedUserNameChangesNeitherRecordNorFlags) {
  SignInByDevice();
  const std::size_t before = SentCount();
  manager_->RegisterWithUsernamePassword("ann", "pass", {});
  AnswerError();
  EXPECT_FALSE(Record().Username.has_value());
  // The one extra request is the refused change itself; no login-data event follows it.
  EXPECT_EQ(SentCount(), before + 1);
}

// The backend ends a session unused for a day, or one its account replaced
// by newer ones: the client signs in again the way it signed in, and what
// the backend refused goes again in the new session. No sign-in events.
TEST_F(SignInTest, WhenTheBackendEndsTheSessionTheClientSignsInAgainAndSendsTheRequestAgain) {
  struct Case {
    const char* how;
    std::function<void()> signIn;
    const char* again;
  } cases[] = {
      {"device", [this] { manager_->DeviceLoginPlayer({}); }, "DeviceAuthenticationRequest"},
      {"user name", [this] { manager_->LoginPlayer("ann", "s3cret-pass", Keep()); }, "AuthenticationRequest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The second case would otherwise begin signed in from the first, and a user-name sign-in then
    // sends nothing.
    manager_->LogoutPlayer();
    Forget();
    c.signIn();
    AnswerOk(SignedIn("Player", "user-1"));
    Answer(Json::object());  // the account read
    // A baseline is needed because the count runs on across cases and the device sign-in raises an
    // event where the user-name one does not.
    const int signIns = loggedIn_;
    answer_.reset();
    manager_->AddVictory(0, KeepBool());
    AnswerError(Json{{"authentication", "NOTAUTHORIZED"}});
    // The refusal is held back from the caller, who hears only the result of the repeated request.
    EXPECT_FALSE(answer_);
    const Json again = LastSent();
    EXPECT_EQ(again["@class"], c.again);
    // The test does not pass the name again, so it has to come from what the client kept of the
    // first sign-in.
    if (std::string(c.how) == "user name") {
      EXPECT_EQ(again["userName"], "ann");
    }
    // The user id is the same as before; a different one counts as a failure, as the next test
    // shows.
    AnswerOk(Json{{"authToken", "renewed"}, {"userId", "user-1"}, {"displayName", "Player"}, {"newPlayer", false}});
    EXPECT_EQ(LastSent()["eventKey"], "ADD_VICTORY");
    // The repeated request carries the new token, so it is not a plain copy of the refused one.
    EXPECT_EQ(LastSent()["authToken"], "renewed");
    AnswerOk();
    EXPECT_EQ(answer_, true);
    EXPECT_TRUE(manager_->IsPlayerAuthenticated());
    EXPECT_EQ(loggedIn_, signIns);
    EXPECT_EQ(Waiting(), 0u);
  }
}

// Signing in again that fails, or that gives another account, signs the
// player out; the request is answered with the backend's refusal, not sent
// again in someone else's session. The reply is logged private: it may hold
// the other account's name and token.
TEST_F(SignInTest, WhenSigningInAgainFailsThePlayerIsSignedOutAndTheRequestRefused) {
  int loggedOut = 0;
  auto heard = Zelvo::Notifications<>::Connect("OnNetLoggedOut", Zelvo::Callback<>([&] { ++loggedOut; }));
  std::vector<engine::LogPrivacy> failures;
  engine::LogListener listener = engine::Log::Listen([&](const engine::LogMessage& m) {
    if (m.text.find("signing in again after the backend ended the session failed") != std::string_view::npos)
      failures.push_back(m.privacy);
  });
  // One reply is a refusal; the other is a successful sign-in, but for a different user id.
  const Json cases[] = {Json{{"error", {{"deviceId", "UNRECOGNISED"}}}}, SignedIn("Other", "user-2")};
  for (const Json& reply : cases) {
    SCOPED_TRACE(reply.dump());
    SignInByDevice();
    loggedOut = 0;
    answer_.reset();
    manager_->AddVictory(0, KeepBool());
    AnswerError(Json{{"authentication", "NOTAUTHORIZED"}});
    ASSERT_EQ(LastSent()["@class"], "DeviceAuthenticationRequest");
    const std::size_t sent = SentCount();
    failures.clear();
    Answer(reply);
    // Compares the whole list, so a second such line would fail as surely as a public one.
    EXPECT_EQ(failures, std::vector<engine::LogPrivacy>{engine::LogPrivacy::Private});
    EXPECT_EQ(answer_, false);
    EXPECT_FALSE(manager_->IsPlayerAuthenticated());
    EXPECT_EQ(loggedOut, 1);
    // Checks everything sent since the failing reply, as a repeated victory could be hidden behind
    // a later request.
    for (std::size_t i = sent; i < SentCount(); ++i) EXPECT_NE(Sent(i).value("eventKey", ""), "ADD_VICTORY");
    Forget();
  }
}

TEST_F(SignInTest, GamesServicesSignIn) {
  // The given name is kept only for a new player; with newPlayer false or missing, the backend's
  // name is used.
  struct Case {
    std::optional<bool> newPlayer;
    const char* expectedName;
  } cases[] = {{true, "Given"}, {false, "Backend"}, {std::nullopt, "Backend"}};
  for (const auto& c : cases) {
    Forget();
    reply_.reset();
    manager_->GooglePlayLogin("code-1", "Given", Keep());
    const Json request = LastSent();
    EXPECT_EQ(request["@class"], "GooglePlayConnectRequest");
    EXPECT_EQ(request["code"], "code-1");
    EXPECT_EQ(request["displayName"], "Given");
    EXPECT_TRUE(request.contains("redirectUri"));
    Json reply = SignedIn("Backend");
    if (c.newPlayer)
      reply["newPlayer"] = *c.newPlayer;
    else
      reply.erase("newPlayer");
    AnswerOk(reply);
    EXPECT_TRUE(manager_->IsPlayerAuthenticated());
    EXPECT_EQ(manager_->DisplayName(), c.expectedName);
    EXPECT_TRUE(reply_);
    EXPECT_TRUE(AnyEvent("ACCOUNT_LOGIN_DATA", Json{{"LOGIN_TYPE", "LOGIN_GY"}, {"LOGIN_VALUE", 1}}));
    EXPECT_EQ(loggedIn_, 0);
  }
}

TEST_F(SignInTest, FailedGamesServicesSignInSignsOut) {
  // Signed in first, so the checks show that the failure ends an existing session.
  SignInByDevice();
  manager_->GooglePlayLogin("bad", "Given", {});  // a missing callback is skipped
  AnswerError();
  EXPECT_FALSE(manager_->IsPlayerAuthenticated());
  EXPECT_FALSE(AnyEvent("ACCOUNT_LOGIN_DATA", Json{{"LOGIN_TYPE", "LOGIN_GY"}, {"LOGIN_VALUE", 1}}));
}

// A link counts when the reply has no error and its user id equals the one from the account read.
// In the first case both ids are empty, and two equal empty ids must still not count.
TEST_F(SignInTest, LinkCountsOnlyForTheSignedInAccount) {
  struct Case {
    const char* name;
    const char* accountId;  // "" for no account read yet
    Json reply;
    bool linked;
  } cases[] = {
      {"player id unset", "", Json{{"userId", ""}}, false},
      {"own account", "user-1", SignedIn("P", "user-1"), true},
      {"another account", "user-1", SignedIn("P", "user-2"), false},
      {"no user id", "user-1", Json{{"displayName", "P"}}, false},
      {"refused", "user-1", Json{{"error", {{"code", "INVALID"}}}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Forget();
    // An empty accountId skips the read. That case has to stay first, because the cases share one
    // manager and an id once read remains for those after it.
    if (*c.accountId) ReadAccountOf(c.accountId);
    // Drops the account read, leaving only this case's link for the checks below.
    Forget();
    answer_.reset();
    manager_->GooglePlayLink("code", "Name", KeepBool());
    const Json request = LastSent();
    EXPECT_EQ(request["doNotLinkToCurrentPlayer"], false);
    EXPECT_EQ(request["switchIfPossible"], false);
    Answer(c.reply);
    EXPECT_EQ(answer_, c.linked);
    EXPECT_EQ(AnyEvent("ACCOUNT_LOGIN_DATA", Json{{"LOGIN_TYPE", "LOGIN_GY"}, {"LOGIN_VALUE", 1}}), c.linked);
  }
}

TEST_F(SignInTest, LinkWithoutCallbackIsSkipped) {
  manager_->GooglePlayLink("code", "Name", {});
  // Passing means the answer was handled without calling the empty callback.
  AnswerOk(SignedIn());
  SUCCEED();
}

TEST_F(SignInTest, Unlink) {
  manager_->GooglePlayUnlink(KeepBool());
  EXPECT_EQ(LastSent()["@class"], "SocialDisconnectRequest");
  EXPECT_EQ(LastSent()["systemId"], "GY");
  AnswerOk();
  EXPECT_EQ(answer_, true);
  EXPECT_TRUE(AnyEvent("ACCOUNT_LOGIN_DATA", Json{{"LOGIN_TYPE", "LOGIN_GY"}, {"LOGIN_VALUE", 0}}));

  Forget();
  manager_->GooglePlayUnlink(KeepBool());
  AnswerError();
  EXPECT_EQ(answer_, false);
  // Only the unlink went out, so a refusal records no change of the login data.
  EXPECT_EQ(SentCount(), 1u);
}

TEST_F(SignInTest, DisplayNameChangeNeedsASignedInPlayer) {
  manager_->PlayerChangeData("Name", KeepBool());
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(SentCount(), 0u);
}

TEST_F(SignInTest, DisplayNameChangeReadsTheAccountAndUnlocksTheFirstCards) {
  SignInByDevice();
  Forget();
  manager_->PlayerChangeData("Rexford", KeepBool());
  EXPECT_EQ(LastSent()["@class"], "ChangeUserDetailsRequest");
  EXPECT_EQ(LastSent()["displayName"], "Rexford");
  AnswerOk();
  EXPECT_EQ(answer_, true);
  EXPECT_EQ(manager_->DisplayName(), "Rexford");
  // The name change is entry 0, followed by the account read and the two card unlocks, whose order
  // is checked too.
  ASSERT_EQ(SentCount(), 4u);
  EXPECT_EQ(Sent(1)["@class"], "AccountDetailsRequest");
  EXPECT_EQ(Sent(2)["attributes"], (Json{{"CARD_ID", 1}}));
  EXPECT_EQ(Sent(3)["attributes"], (Json{{"CARD_ID", 7}}));
}

TEST_F(SignInTest, RefusedDisplayNameChangeKeepsTheName) {
  SignInByDevice();
  const std::string before = manager_->DisplayName();
  manager_->PlayerChangeData("Rexford", KeepBool());
  AnswerError();
  EXPECT_EQ(answer_, false);
  EXPECT_EQ(manager_->DisplayName(), before);
}

}  // namespace
}  // namespace Net::testing
