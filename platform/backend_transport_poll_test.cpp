// A transport's own per-frame work, and what it brings in, as the client's
// pump sees them.

#include <gtest/gtest.h>

#include "platform/backend_client.h"
#include "platform/backend_transport.h"

namespace platform {
namespace {

// A transport whose per-frame work pushes one message on its first frame.
class PollingTransport : public Transport {
 public:
  void Send(std::string, ReplyCallback onReply) override { onReply("{}"); }
  void SetMessageCallback(MessageCallback onMessage) override { onMessage_ = std::move(onMessage); }
  void Poll() override {
    ++polls;
    if (polls == 1 && onMessage_) onMessage_(R"({"@class":"MatchFoundMessage","port":7})");
  }
  int polls = 0;

 private:
  MessageCallback onMessage_;
};

TEST(BackendTransportPoll, AMessageBroughtInByThePollArrivesWholeInTheNextFrame) {
  BackendClient client;
  auto transport = std::make_shared<PollingTransport>();
  client.SetTransport(transport);
  std::vector<BackendData> seen;
  client.SetMessageHandler("MatchFoundMessage", [&](const BackendMessage& m) { seen.push_back(m.JSONData()); });
  client.Pump();
  EXPECT_EQ(transport->polls, 1);
  EXPECT_TRUE(seen.empty());
  client.Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["port"], 7);
}

TEST(BackendTransportPoll, RepliesAndMessagesKeptForLaterFramesStayIntact) {
  BackendClient client;
  auto transport = std::make_shared<PollingTransport>();
  client.SetTransport(transport);
  int replies = 0, messages = 0;
  client.SetMessageHandler("MatchFoundMessage", [&](const BackendMessage&) { ++messages; });
  client.Pump();  // the message waits for the next frame
  client.Send(BackendData{{"@class", "AccountDetailsRequest"}}, [&](BackendData reply) {
    EXPECT_TRUE(reply.is_object());
    ++replies;
  });
  client.Pump();
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(messages, 1);
}

}  // namespace
}  // namespace platform
