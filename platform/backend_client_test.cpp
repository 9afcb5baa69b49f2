/*
 * Drives a BackendClient through transports that the tests control and checks what its handlers
 * see. Requests go out inside Send, while replies, pushed messages and timeouts wait until Pump
 * hands them over, so each test depends on its exact order of sends, replies, clock moves and
 * pumps. The derived fixtures start from a prepared state: one from a session the backend has just
 * refused, the other from a clock moved by hand. The response tests need no client and read parsed
 * JSON directly.
 */
#include "platform/backend_client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "platform/testing/scripted_transport.h"

namespace platform {
namespace {

using Json = BackendData;

// A backend stand-in: answers every request with its own body under "echo".
std::string Echo(std::string_view request) {
  // The request is nested one level down, so a field it carries, such as an authToken, cannot be
  // read as a field of the reply.
  return Json{{"@class", "EchoResponse"}, {"echo", Json::parse(request)}}.dump();
}

// GoogleTest builds a new fixture for each test, so no session, handler or queued reply carries
// over. The client has no transport until a test sets one.
class BackendClientTest : public ::testing::Test {
 protected:
  BackendClient client;
};

TEST_F(BackendClientTest, RepliesArriveOnlyFromTheNextPump) {
  client.SetTransport(std::make_shared<InProcessTransport>(Echo));
  int replies = 0;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse&) { ++replies; });
  EXPECT_EQ(replies, 0);  // the in-process backend answered, but not inside the call
  EXPECT_EQ(client.Outstanding(), 1u);
  client.Pump();
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(client.Outstanding(), 0u);
  // A second pump finds nothing left: a reply is handed over once.
  client.Pump();
  EXPECT_EQ(replies, 1);
}

TEST_F(BackendClientTest, AbandonedRequestsNeverReachTheirHandlersNeitherAnsweredNorLate) {
  auto scripted = std::make_shared<ScriptedTransport>();
  client.SetTransport(scripted);
  int replies = 0;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse&) { ++replies; });  // answered, not handed over
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse&) { ++replies; });  // its reply comes later
  ASSERT_TRUE(scripted->Reply(R"({"userId":"u"})"));
  // At this point one reply is queued in the client and the other request still waits at the
  // transport, so both kinds of abandoned request are covered.
  client.AbandonRequests();
  EXPECT_EQ(client.Outstanding(), 0u);
  // Opened after the abandoning, so the warning checked below can only come from the pumps that
  // follow.
  engine::LogCapture log;
  client.Pump();
  // Abandoning acts on the client alone: the transport can still answer the second request, and
  // the client has to recognise that reply as unwanted.
  ASSERT_TRUE(scripted->Reply(R"({"userId":"u"})"));
  client.Pump();
  EXPECT_EQ(replies, 0);
  // An abandoned request's reply takes the same path as one that missed its deadline, hence the
  // wording about a timeout.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "a reply came after its request had timed out; dropped"));
  // The client goes on as before.
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse&) { ++replies; });
  ASSERT_TRUE(scripted->Reply(R"({"userId":"u"})"));
  client.Pump();
  EXPECT_EQ(replies, 1);
}

TEST_F(BackendClientTest, ARequestSentFromAReplyIsAnsweredAFrameLater) {
  client.SetTransport(std::make_shared<InProcessTransport>(Echo));
  std::vector<std::string> order;
  // The request object is a temporary, gone at the end of the statement; the handler has to
  // outlive it until the pump.
  LogEventRequest(client).SetEventKey("A").Send([&](const LogEventResponse&) {
    order.push_back("A");
    // The in-process transport answers B inside this Send, while the pump is still running A's
    // handler. B must wait all the same, or handlers that keep sending could stop a pump from
    // ending.
    LogEventRequest(client).SetEventKey("B").Send([&](const LogEventResponse&) { order.push_back("B"); });
  });
  client.Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"A"}));
  client.Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
}

TEST_F(BackendClientTest, RepliesFromOtherThreadsAreHandedOverOnThePumpingThread) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  // A default id belongs to no running thread, so the last check fails if the handler never stored
  // one.
  std::thread::id handledOn;
  bool handled = false;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse&) {
    handled = true;
    handledOn = std::this_thread::get_id();
  });
  client.Pump();
  EXPECT_FALSE(handled);  // nothing came back yet
  // The join makes sure the reply has fully arrived before the checks go on, and that the flag is
  // not read while the other thread runs.
  std::thread([&] { transport->Reply(R"({"@class":"AccountDetailsResponse"})"); }).join();
  EXPECT_FALSE(handled);
  client.Pump();
  EXPECT_TRUE(handled);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(BackendClientTest, RepliesAreHandedOverInArrivalOrder) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  std::vector<int> order;
  // The index is captured by value because the handlers run after the loop has ended. The event
  // keys are all equal, so the index alone tells the requests apart.
  for (int i = 0; i < 3; ++i)
    LogEventRequest(client).SetEventKey("K").Send([&order, i](const LogEventResponse&) { order.push_back(i); });
  for (int i = 0; i < 3; ++i) transport->Reply("{}");
  client.Pump();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(BackendClientTest, TheSessionOfASuccessfulSignInGoesWithLaterRequests) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  client.SetDeviceId("dev-1");
  // No handler is needed for the session to open: the client reads the sign-in reply itself.
  DeviceAuthenticationRequest(client).Send(nullptr);
  EXPECT_EQ(Json::parse(transport->sent[0])["deviceId"], "dev-1");
  transport->Reply(R"({"authToken":"t1","userId":"u1","displayName":"Pip","newPlayer":true})");
  // The reply has arrived, but the session changes only in the pump, together with the handing
  // over.
  EXPECT_FALSE(client.Authenticated());
  client.Pump();
  EXPECT_TRUE(client.Authenticated());
  EXPECT_EQ(client.UserId(), "u1");
  // The transport learns the player in the same pump, as it needs the id to pick out the messages
  // pushed to that player.
  EXPECT_EQ(transport->player, "u1");

  AccountDetailsRequest(client).Send(nullptr);
  EXPECT_EQ(Json::parse(transport->sent[1])["authToken"], "t1");

  // The request that ends the session goes out during Reset and still carries the old token, so it
  // has to be built before the client forgets that token.
  client.Reset();
  EXPECT_FALSE(client.Authenticated());
  EXPECT_EQ(transport->player, "");
  // Signing out ends the session at the backend as well.
  const Json endSession = Json::parse(transport->sent[2]);
  EXPECT_EQ(endSession["@class"], "EndSessionRequest");
  EXPECT_EQ(endSession["authToken"], "t1");
  AccountDetailsRequest(client).Send(nullptr);
  EXPECT_FALSE(Json::parse(transport->sent[3]).contains("authToken"));
  // The count stays at four: sign-in, account details, end of session, and the account details
  // sent without a token.
  client.Reset();  // not signed in: nothing to end
  EXPECT_EQ(transport->sent.size(), 4u);
}

// The backend ended the session (unused too long, or replaced by newer
// ones): what it refused for that is held while the session renewal signs
// in again, then sent again in the new session, once each and in order; a
// renewal that fails hands them their refusals.
class SessionRenewalTest : public BackendClientTest {
 protected:
  // Leaves each test at the same point: signed in with t1, A and B refused, and a renewal asked
  // for but not yet decided.
  void SetUp() override {
    client.SetTransport(transport);
    SignIn("t1");
    // Keeping the callback instead of calling it lets a test choose when the renewal ends and
    // whether it succeeded.
    client.SetSessionRenewal([this](std::function<void(bool)> done) { renewals.push_back(std::move(done)); });
    // The handlers keep only the pointer to the key, which is fine for string literals since they
    // live as long as the program.
    for (const char* key : {"A", "B"})
      LogEventRequest(client).SetEventKey(key).Send([this, key](const LogEventResponse& r) {
        answers.push_back(std::string(key) + (r.HasErrors() ? " refused" : " ok"));
      });
    // Both refusals are queued before the one pump, so the second is met while the renewal started
    // by the first is still open.
    for (int i = 0; i < 2; ++i) transport->Reply(kEnded.dump());
    client.Pump();
  }
  // Expects no other request to be waiting at the transport, or the reply would go to that one.
  // This holds during a renewal too, because the refused requests are kept in the client by then.
  void SignIn(const std::string& token) {
    DeviceAuthenticationRequest(client).Send(nullptr);
    transport->Reply(Json{{"authToken", token}, {"userId", "u"}}.dump());
    client.Pump();
  }
  // Looks at the requests still unanswered, unlike the transport's record of all that was sent;
  // at() throws if there is no such request.
  Json Waiting(std::size_t i) const { return Json::parse(transport->pending.at(i).request); }

  static inline const Json kEnded{{"error", {{"authentication", "NOTAUTHORIZED"}}}};
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  std::vector<std::function<void(bool)>> renewals;
  std::vector<std::string> answers;
};

TEST_F(SessionRenewalTest, RefusedRequestsAreSentAgainOnceInTheNewSession) {
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(renewals.size(), 1u);  // one renewal for both
  // The new session must be open before the renewal reports success, since the held requests take
  // their token from it when they are sent again.
  SignIn("t2");
  // The held requests go out inside this call; no pump is needed before they wait at the
  // transport.
  renewals[0](true);
  ASSERT_EQ(transport->pending.size(), 2u);
  EXPECT_EQ(Waiting(0)["eventKey"], "A");
  EXPECT_EQ(Waiting(1)["eventKey"], "B");
  // The token is that of the new session, not the t1 the requests first went out with.
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(Waiting(i)["authToken"], "t2");
  // Refused again, a request is answered so: it is not sent a third time.
  transport->Reply(kEnded.dump());
  transport->Reply(Json::object().dump());
  client.Pump();
  EXPECT_EQ(answers, (std::vector<std::string>{"A refused", "B ok"}));
  // A's second refusal is handed to its handler and starts no further renewal, which keeps a
  // backend that goes on refusing from causing an endless loop.
  EXPECT_EQ(renewals.size(), 1u);
  EXPECT_TRUE(transport->pending.empty());
}

TEST_F(SessionRenewalTest, AFailedRenewalHandsTheRequestsTheirRefusals) {
  ASSERT_EQ(renewals.size(), 1u);
  // The refusals reach the handlers inside this call, without a pump, and nothing is sent again.
  renewals[0](false);
  EXPECT_EQ(answers, (std::vector<std::string>{"A refused", "B refused"}));
  EXPECT_TRUE(transport->pending.empty());
  // Without a renewal, a refusal is an answer like any other.
  client.SetSessionRenewal(nullptr);
  LogEventRequest(client).SetEventKey("C").Send([this](const LogEventResponse& r) {
    answers.push_back(std::string("C") + (r.HasErrors() ? " refused" : " ok"));
  });
  transport->Reply(kEnded.dump());
  client.Pump();
  EXPECT_EQ(answers.back(), "C refused");
}

TEST_F(BackendClientTest, ARefusedSignInOpensNoSession) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  AuthenticationRequest(client).SetUserName("a").SetPassword("b").Send(nullptr);
  // The reply holds a token and a user id beside the error, so the client must judge the error
  // first and not go by the token being there.
  transport->Reply(R"({"error":{"DETAILS":"UNRECOGNISED"},"authToken":"x","userId":"u"})");
  client.Pump();
  EXPECT_FALSE(client.Authenticated());
}

TEST_F(BackendClientTest, BrokenRepliesBecomeErrorReplies) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  // Three ways for a reply to be unusable: text that is not JSON, valid JSON that is not an
  // object, and empty text, which is also what InProcessTransport returns when it has no handler.
  struct Case {
    const char* reply;
    const char* reason;
  } cases[] = {{"not json", "MALFORMED_REPLY"}, {"[1,2]", "MALFORMED_REPLY"}, {"", "UNAVAILABLE"}};
  engine::LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    // Stays empty if the handler never runs, which the assertion below tells apart from a reply
    // without errors.
    std::optional<LogEventResponse> got;
    LogEventRequest(client).SetEventKey("K").Send([&](const LogEventResponse& r) { got = r; });
    transport->Reply(c.reply);
    client.Pump();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->HasErrors());
    EXPECT_EQ(got->Errors()["backend"], c.reason);
  }
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "BackendClient::Pump"));
}

// A missing transport is reported through the handler like any other failure, and not inside Send,
// so callers have one path to deal with.
TEST_F(BackendClientTest, WithoutATransportTheReplyIsAnErrorInTheNextFrame) {
  bool errors = false, called = false;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse& r) {
    called = true;
    errors = r.HasErrors();
  });
  EXPECT_FALSE(called);
  client.Pump();
  EXPECT_TRUE(called);
  EXPECT_TRUE(errors);
}

TEST_F(BackendClientTest, AttributesAreTypedAndKeepTheirOrder) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  LogEventRequest request(client);
  request.SetEventKey("UNLOCK_DOG")
      .SetNumberAttribute("DOG_ID", -3)
      .SetTextAttribute("DOG_NAME", "Rex")
      .SetJsonAttribute("EXTRA", Json{{"a", 1}});
  request.Send(nullptr);
  // Only DOG_ID is set again: the new value replaces the -3, and the event key and other
  // attributes stay in the request.
  request.SetNumberAttribute("DOG_ID", 4).Send(nullptr);  // the same object, set and sent again
  const Json first = Json::parse(transport->sent[0]);
  EXPECT_EQ(first["@class"], "LogEventRequest");
  EXPECT_EQ(first["eventKey"], "UNLOCK_DOG");
  // Comparing the text shows the types as well: -3 without quotes, the name with them, and EXTRA
  // as a nested object and not as a string.
  EXPECT_EQ(first["attributes"].dump(), R"({"DOG_ID":-3,"DOG_NAME":"Rex","EXTRA":{"a":1}})");
  EXPECT_EQ(Json::parse(transport->sent[1])["attributes"]["DOG_ID"], 4);
}

// Sending one object twice makes two separate requests; the second handler does not take the place
// of the first.
TEST_F(BackendClientTest, EachSendKeepsItsOwnHandler) {
  auto transport = std::make_shared<ScriptedTransport>();
  client.SetTransport(transport);
  LogEventRequest request(client);
  std::vector<int> got;
  request.SetEventKey("K").Send([&](const LogEventResponse&) { got.push_back(1); });
  request.Send([&](const LogEventResponse&) { got.push_back(2); });
  transport->Reply("{}");
  transport->Reply("{}");
  client.Pump();
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

// Deadlines run on the engine's real-time clock, which the test moves.
class BackendClientDeadlines : public BackendClientTest {
 protected:
  void SetUp() override {
    // Set before any request is sent, because a deadline counts from the clock's time at the send.
    engine::Time::SetClock(clock);
    client.SetTransport(transport);
  }
  // The clock is shared by the whole process, so it must not stay in place for the tests that run
  // afterwards.
  void TearDown() override { engine::Time::SetClock(nullptr); }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
};

TEST_F(BackendClientDeadlines, ARequestNotAnsweredInTimeFailsWithATimeout) {
  std::vector<std::string> got;
  DeviceAuthenticationRequest(client).Send([&](const AuthenticationResponse& r) { got.push_back(r.JSONString()); });
  // Half a second short of the limit the request still waits. The further 0.5 below lands exactly
  // on it, and that already counts as too late.
  clock->AdvanceSeconds(BackendClient::kDefaultRequestTimeout - 0.5);
  client.Pump();
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(client.Outstanding(), 1u);
  engine::LogCapture log;
  clock->AdvanceSeconds(0.5);
  client.Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("timeout"), std::string::npos) << got[0];
  EXPECT_EQ(client.Outstanding(), 0u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "timeout"));

  // The reply that comes after all is dropped: the caller heard once.
  transport->Reply(R"({"authToken":"late","userId":"u","displayName":"Pip"})");
  client.Pump();
  EXPECT_EQ(got.size(), 1u);
  // The late reply is a valid sign-in, so it would have opened a session had the client looked at
  // it before checking that its request was still open.
  EXPECT_FALSE(client.Authenticated());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "after its request had timed out"));
}

TEST_F(BackendClientDeadlines, EachRequestHasItsOwnDeadline) {
  // With a limit of 2, the request sent at 0 is due at 2 and the one sent at 1 is due at 3. The
  // pump at 2 must therefore fail only the first.
  client.SetRequestTimeout(2);
  std::vector<int> timedOut;
  auto send = [&](int n) {
    LogEventRequest(client).SetEventKey("K").Send([&timedOut, n](const LogEventResponse& r) {
      if (r.HasErrors() && r.Errors()["backend"] == "timeout") timedOut.push_back(n);
    });
  };
  send(1);
  clock->AdvanceSeconds(1);
  send(2);
  // With the first request gone, the transport's next reply goes to the second one.
  transport->pending.erase(transport->pending.begin());  // lost on the way
  clock->AdvanceSeconds(1);
  client.Pump();
  EXPECT_EQ(timedOut, (std::vector<int>{1}));
  transport->Reply("{}");  // the second one is answered in time
  client.Pump();
  // Moves the clock to 7, well past the second request's deadline at 3: once answered, it can no
  // longer time out.
  clock->AdvanceSeconds(5);
  client.Pump();
  EXPECT_EQ(timedOut, (std::vector<int>{1}));
}

TEST_F(BackendClientDeadlines, ATimeoutIsNeverHandedOverInsideTheSend) {
  // Even a long frame hands a timeout over no sooner than the frame after the send.
  bool called = false;
  AccountDetailsRequest(client).Send([&](const AccountDetailsResponse&) { called = true; });
  // The transport is never told to reply here, so only the timeout can call the handler.
  clock->AdvanceSeconds(1000);
  EXPECT_FALSE(called);
  client.Pump();
  EXPECT_TRUE(called);
}

TEST_F(BackendClientDeadlines, AnUnusableTimeoutIsRefused) {
  engine::LogCapture log;
  // NaN needs a check of its own kind: it compares false with everything, so testing for zero or
  // less would let it through. Infinity would mean a deadline that never comes.
  for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) client.SetRequestTimeout(bad);
  EXPECT_EQ(client.RequestTimeout(), BackendClient::kDefaultRequestTimeout);
  // One warning for each of the four values, and the earlier limit stays in force.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 4u);
}

TEST(BackendResponses, ReadWhatIsThereAndDefaultTheRest) {
  const AccountDetailsResponse full(Json::parse(R"({
    "userId":"u1","displayName":"Pip","currencies":{"DOG_0001":3},
    "currency1":10,"currency2":-5,"currency3":"lots","location":{"country":"ES"},
    "scriptData":{"DOGS":{"dogs":[]}}})"));
  EXPECT_FALSE(full.HasErrors());
  EXPECT_EQ(full.UserId(), "u1");
  EXPECT_EQ(full.Currencies()["DOG_0001"], 3);
  EXPECT_EQ(full.Currency(1), 10);
  EXPECT_EQ(full.Currency(2), -5);
  EXPECT_EQ(full.Currency(3), std::nullopt);  // not a number
  EXPECT_EQ(full.Currency(4), std::nullopt);  // absent
  EXPECT_EQ(full.LocationCountry(), "ES");
  ASSERT_NE(full.ScriptData(), nullptr);
  EXPECT_TRUE(full.ScriptData()->contains("DOGS"));

  // Fields of the wrong kind are treated as if they were absent: a number for the currencies, a
  // text for the location, an array for the script data.
  const AccountDetailsResponse empty(Json::parse(R"({"currencies":5,"location":"x","scriptData":[1]})"));
  EXPECT_TRUE(empty.Currencies().empty());
  EXPECT_EQ(empty.LocationCountry(), std::nullopt);
  EXPECT_EQ(empty.ScriptData(), nullptr);
  EXPECT_EQ(empty.DisplayName(), "");

  const AuthenticationResponse auth(Json::parse(R"({"displayName":"A"})"));
  // The optional keeps "not said" apart from "no": a missing field gives nullopt, while false is a
  // value, as the next line checks.
  EXPECT_EQ(auth.NewPlayer(), std::nullopt);
  EXPECT_EQ(AuthenticationResponse(Json::parse(R"({"newPlayer":false})")).NewPlayer(), false);
}

TEST(BackendResponses, WhoSignedInAndWhatFailedAreSaidInWords) {
  // A display name wins over the newPlayer flag, which matters only when the name is missing or
  // empty.
  const struct {
    const char* reply;
    std::string said;
  } signedIn[] = {
      {R"({"displayName":"Rex","newPlayer":true})", "\"Rex\""},
      {R"({"displayName":"","newPlayer":true})", "a new player (no display name yet)"},
      {R"({"newPlayer":false})", "an account without a display name"},
      {R"({})", "an account without a display name"},
  };
  for (const auto& c : signedIn) EXPECT_EQ(SignedInText(AuthenticationResponse(Json::parse(c.reply))), c.said) << c.reply;
  // The first entry needs the delimiter j because its text contains a closing bracket followed by
  // a quote, which would end a plain raw string. A given reason wins over the general wording, and
  // errors that FailureText has no words for give an empty text.
  const struct {
    const char* errors;
    std::string said;
  } failed[] = {
      {R"j({"backend":"UNAVAILABLE","reason":"nobody is listening at h:1 (connection refused)"})j",
       "nobody is listening at h:1 (connection refused)"},
      {R"({"backend":"UNAVAILABLE"})", "the backend is unavailable"},
      {R"({"backend":"timeout"})", "the backend did not reply in time (timeout)"},
      {R"({"AMOUNT":"OVER_LIMIT"})", ""},
      {R"("text")", ""},
  };
  for (const auto& c : failed) EXPECT_EQ(FailureText(Json::parse(c.errors)), c.said) << c.errors;
}

// What counts is that the field is there and not null. Its kind does not matter, and even an empty
// object is a refusal.
TEST(BackendResponses, AnyErrorFieldCountsAsRefused) {
  EXPECT_TRUE(BackendResponse(Json::parse(R"({"error":{"AMOUNT":"OVER_LIMIT"}})")).HasErrors());
  EXPECT_TRUE(BackendResponse(Json::parse(R"({"error":"boom"})")).HasErrors());
  EXPECT_TRUE(BackendResponse(Json::parse(R"({"error":{}})")).HasErrors());
  EXPECT_FALSE(BackendResponse(Json::parse(R"({"error":null})")).HasErrors());
  EXPECT_EQ(BackendResponse(Json::parse(R"({"error":{"A":"B"}})")).JSONString(), R"({"error":{"A":"B"}})");
}

TEST_F(BackendClientTest, PushedMessagesGoToTheirClassHandlerOnThePump) {
  auto transport = std::make_shared<InProcessTransport>(Echo);
  client.SetTransport(transport);
  std::vector<std::string> got;
  client.SetMessageHandler("MatchFoundMessage", [&](const BackendMessage& m) { got.push_back(m.ClassName()); });

  transport->Push("u1", R"({"@class":"MatchFoundMessage"})");  // nobody signed in: dropped
  // Set directly, without a sign-in, since the transport compares only this id when it decides
  // which pushes to let through.
  transport->SetPlayer("u1");
  transport->Push("u2", R"({"@class":"MatchFoundMessage"})");  // another player's
  transport->Push("u1", R"({"@class":"MatchFoundMessage"})");
  engine::LogCapture log;
  // Passes the player check, but no handler is set for its class, so the client leaves a warning
  // and carries on.
  transport->Push("u1", R"({"@class":"UnheardMessage"})");
  EXPECT_TRUE(got.empty());
  client.Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"MatchFoundMessage"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "UnheardMessage"));
}

}  // namespace
}  // namespace platform
