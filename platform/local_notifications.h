#pragma once
// Stand-in for the phone's local-notification plugin: send one notification
// with an id, a delay and its look, cancel one by id, clear all shown ones.
// Every call is kept in order, written to the engine log and appended, one
// JSON object per line, to "<data path>/notifications/notifications.jsonl".

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct NotificationColor {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const NotificationColor&) const = default;
};

struct NotificationAction {
  std::string identifier;
  std::string title;
  bool operator==(const NotificationAction&) const = default;
};

struct LocalNotification {
  int id = 0;
  std::int64_t delayMs = 0;
  std::string title;
  std::string message;
  NotificationColor bgColor;
  bool sound = true;
  bool vibrate = true;
  bool lights = true;
  std::string bigIcon;
  std::optional<std::string> soundName;  // none: the default sound
  std::string channel = "default";
  std::vector<NotificationAction> actions;
  bool operator==(const LocalNotification&) const = default;
};

class LocalNotifications {
 public:
  struct Call {
    enum class Kind { Send, Cancel, ClearAll } kind;
    LocalNotification notification;  // Send: all of it; Cancel: the id
  };

  static LocalNotifications& Get();

  void SendNotification(const LocalNotification& notification);
  void CancelNotification(int id);
  void ClearNotifications();

  const std::vector<Call>& Calls() const { return calls_; }
  // Scheduled and not cancelled, by id (a later send replaces an earlier one).
  const std::map<int, LocalNotification>& Pending() const { return pending_; }
  void ClearRecord() { calls_.clear(); }
  static std::filesystem::path FilePath();

 private:
  LocalNotifications() = default;
  void Write(const Call& call) const;

  std::vector<Call> calls_;
  std::map<int, LocalNotification> pending_;
};

}  // namespace platform
