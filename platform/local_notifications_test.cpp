/*
 * Sends two notifications, cancels one and clears, then compares the three records of those calls:
 * the in-memory history, the engine log and the file. It is a single test because the plugin is a
 * process-wide singleton whose history starts empty just once.
 */
#include "platform/local_notifications.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace platform {
namespace {

TEST(LocalNotificationsTest, CallsAreKeptLoggedAndWrittenInOrder) {
  const auto dir = std::filesystem::temp_directory_path() / ("glorp-notif-" + std::to_string(::getpid()));
  // Lines are appended, so a file left by an earlier process with the same id would upset the
  // count below.
  std::filesystem::remove_all(dir);
  engine::Application::SetDataPath(dir);
  auto& plugin = LocalNotifications::Get();
  engine::LogCapture log;

  LocalNotification gift;
  gift.id = 3;
  gift.delayMs = 60000;
  gift.title = "Rex";
  gift.message = "A gift waits";
  gift.bgColor = {255, 68, 68, 255};
  plugin.SendNotification(gift);
  LocalNotification later = gift;
  later.id = 9;
  // Three days in milliseconds (3 * 86,400,000), a value that still fits in 32 bits.
  later.delayMs = 259200000;
  plugin.SendNotification(later);
  plugin.CancelNotification(3);
  plugin.ClearNotifications();

  ASSERT_EQ(plugin.Calls().size(), 4u);
  EXPECT_EQ(plugin.Calls()[0].notification, gift);
  EXPECT_EQ(plugin.Calls()[2].kind, LocalNotifications::Call::Kind::Cancel);
  // Id 3 was cancelled, and the clear that followed does not touch what is scheduled, so 9
  // remains.
  ASSERT_EQ(plugin.Pending().size(), 1u);
  EXPECT_EQ(plugin.Pending().begin()->first, 9);
  EXPECT_TRUE(log.Contains("send 3 in 60000 ms: Rex / A gift waits"));
  EXPECT_TRUE(log.Contains("cancel 3"));

  std::ifstream in(LocalNotifications::FilePath());
  std::vector<nlohmann::json> lines;
  // parse throws on malformed text, so a line that is not complete JSON fails the test here.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["call"], "send");
  EXPECT_EQ(lines[0]["delay_ms"], 60000);
  EXPECT_EQ(lines[0]["bg_color"], nlohmann::json({255, 68, 68, 255}));
  EXPECT_EQ(lines[0]["channel"], "default");
  // No sound name was set, and the key must still be present with null.
  EXPECT_TRUE(lines[0]["sound_name"].is_null());
  EXPECT_EQ(lines[2]["call"], "cancel");
  EXPECT_EQ(lines[3]["call"], "clear_all");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform
