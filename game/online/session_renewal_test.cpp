// The backend ends a session, here because its account signed in elsewhere
// and keeps only its newest one: the online client signs in again by itself
// and what it asked still lands, on the backend the game embeds.

#include <gtest/gtest.h>

#include <optional>

#include "game/online/embedded_backend.h"
#include "game/online/online_test_support.h"

namespace Net::testing {
namespace {

class SessionRenewal : public OnlineFixture {
 protected:
  void SetUp() override {
    OnlineFixture::SetUp();
    server::BackendOptions options;
    options.hashStrength = server::HashStrength::Minimum;
    options.sessions.maxPerAccount = 1;
    backend_ = EmbeddedBackend::Start(folder_ / "backend", options);
    ASSERT_NE(backend_, nullptr);
    backend_->Connect(Client());
  }
  void TearDown() override {
    Client().SetTransport(nullptr);
    backend_.reset();
    OnlineFixture::TearDown();
  }
  static platform::BackendClient& Client() { return platform::BackendClient::Instance(); }
  // Frames until every request is answered.
  void Settle() {
    for (int frame = 0; frame < 30 && Client().Outstanding() > 0; ++frame) Frame();
    ASSERT_EQ(Client().Outstanding(), 0u);
  }

  std::unique_ptr<EmbeddedBackend> backend_;
};

TEST_F(SessionRenewal, ASessionTheBackendEndedIsOpenedAgainAndTheRequestStillLands) {
  manager_->DeviceLoginPlayer({});
  Settle();
  ASSERT_TRUE(manager_->IsPlayerAuthenticated());
  const std::string user = Client().UserId();
  const nlohmann::json elsewhere = backend_->Service().Handle(
      {{"@class", "DeviceAuthenticationRequest"}, {"deviceId", Client().DeviceId()}});
  ASSERT_EQ(elsewhere.value("userId", ""), user);
  std::optional<bool> read;
  manager_->RefreshPlayerData(Zelvo::Callback<bool>([&](bool ok) { read = ok; }));
  Settle();
  EXPECT_EQ(read, true);
  EXPECT_TRUE(manager_->IsPlayerAuthenticated());
  EXPECT_EQ(Client().UserId(), user);
  // The session now is the client's again: the other one was replaced.
  EXPECT_EQ(backend_->Service().Handle({{"@class", "AccountDetailsRequest"}, {"authToken", elsewhere["authToken"]}})
                ["error"]["authentication"],
            "NOTAUTHORIZED");
}

}  // namespace
}  // namespace Net::testing
