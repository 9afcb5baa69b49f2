/*
 * Tests the UTF-8 check on its own, then sends malformed, oversized and too deep requests through
 * the service and expects the reason under "error" and "request" in the reply. The service tests
 * log in a device first so that their events carry a real token. They end by reading that account
 * back to see that no dog was stored.
 */
#include "server/request_check.h"

#include <gtest/gtest.h>

#include "server/server_limits.h"
#include "server/testing/backend_test_support.h"

namespace server::testing {
namespace {

// The cases sit on both sides of the limits: F4 8F BF BF is the last code point accepted, while F4
// 90 80 80 decodes to 0x110000, one past it.
TEST(Utf8, AcceptsWellFormedTextAndNothingElse) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"Rex", true},
      {"\xC3\xB1" "and" "\xC3\xBA", true},  // ñandú
      {"\xE7\x8A\xAC", true},               // 犬
      {"\xF0\x9F\x90\xB6", true},           // a dog face
      {"\xEF\xBF\xBF", true},               // U+FFFF
      {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
      {"\xFF", false},                      // never a UTF-8 byte
      {"\xC3", false},                      // cut short
      {"a\x80", false},                     // a lone continuation byte
      {"\xC0\xAF", false},                  // overlong '/'
      {"\xE0\x80\xAF", false},              // overlong again
      {"\xED\xA0\x80", false},              // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},          // past U+10FFFF
      {"\xE7\x8A", false},                  // three bytes cut to two
      {"\xF0\x9F\x90\x41", false},          // not a continuation byte
  };
  // PrintToString escapes unprintable bytes, so a failure on malformed text can still be read.
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

class RequestShape : public BackendFixture {};

TEST_F(RequestShape, InvalidUtf8AnywhereGetsAnErrorReplyNotAnException) {
  // The hex escape stops at the x, which is no hex digit, so this is four bytes with FF as the
  // third.
  const std::string bad = "Re\xFFx";
  const std::string token = DeviceLogin();
  auto event = [&](json attributes) {
    return json{{"@class", "LogEventRequest"}, {"authToken", token}, {"eventKey", "UNLOCK_DOG"},
                {"attributes", std::move(attributes)}};
  };
  // The bad byte appears as a value, as a key, inside a nested array, in fields outside the
  // attributes and in the class name itself.
  const json cases[] = {
      event({{"DOG_ID", 0}, {"DOG_NAME", bad}, {"DOG_SEX", "M"}}),
      event({{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}, {bad, 1}}),
      event({{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}, {"EXTRA", {{"deep", {bad}}}}}),
      json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", bad}},
      json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "d"}, {"displayName", bad}},
      json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "d"}, {"requestId", bad}},
      json{{"@class", "RegistrationRequest"}, {"displayName", "A"}, {"userName", bad}, {"password", "p"}},
      json{{"@class", "Fly\xFFRequest"}},
  };
  for (const auto& request : cases) {
    // The default dump throws on invalid UTF-8, which would end the test before the service saw
    // the request; replace substitutes the bad bytes.
    SCOPED_TRACE(request.dump(-1, ' ', false, json::error_handler_t::replace));
    json reply;
    ASSERT_NO_THROW(reply = service_->Handle(request));
    EXPECT_EQ(reply["error"]["request"], "INVALID_UTF8");
    EXPECT_NO_THROW(reply.dump());  // a reply is always valid text
  }
  EXPECT_FALSE(Details(token)["scriptData"].contains("DOGS"));
}

TEST_F(RequestShape, OversizedOrDeepRequestsAreRefusedWhole) {
  const std::string token = DeviceLogin();
  // As text: refused before it is parsed.
  const std::string huge = R"({"@class":"DeviceAuthenticationRequest","deviceId":")" +
                           std::string(limits::kMaxRequestBytes, 'x') + R"("})";
  // The filler alone is as long as the request limit, so the JSON around it takes the text over.
  EXPECT_EQ(json::parse(service_->HandleText(huge))["error"]["request"], "TOO_LARGE");
  // As JSON: one text past the longest field, or many texts past the whole.
  json many = json::object();
  // No note is too long by itself, but ten halves make five times the text limit. The case relies
  // on the request limit being below that total.
  for (int i = 0; i < 10; ++i) many["NOTE_" + std::to_string(i)] = std::string(limits::kMaxTextBytes / 2, 'n');
  json deep = 1;
  // Adds one array more than the depth limit, so the innermost value is too deep even before the
  // request and its attributes add their own levels.
  for (int i = 0; i < limits::kMaxRequestDepth + 1; ++i) deep = json::array({deep});
  // A brace list of pairs that each start with a string becomes a JSON object, so the first and
  // last cases are attribute maps like many.
  const std::pair<json, const char*> cases[] = {
      {{{"DOG_ID", 0}, {"DOG_NAME", std::string(limits::kMaxTextBytes + 1, 'a')}, {"DOG_SEX", "M"}}, "TOO_LARGE"},
      {many, "TOO_LARGE"},
      {{{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}, {"EXTRA", deep}}, "TOO_DEEP"},
  };
  for (const auto& [attributes, reason] : cases) {
    SCOPED_TRACE(reason);
    json request = {{"@class", "LogEventRequest"}, {"authToken", token}, {"eventKey", "UNLOCK_DOG"},
                    {"attributes", attributes}};
    EXPECT_EQ(service_->Handle(request)["error"]["request"], reason);
  }
  // The deep case also carries a well-formed dog, so this shows that its good fields were not
  // applied on their own.
  EXPECT_FALSE(Details(token)["scriptData"].contains("DOGS"));
}

}  // namespace
}  // namespace server::testing
