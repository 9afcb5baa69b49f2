/*
 * Records notification calls instead of showing anything. Each public call appends to the
 * in-memory history, writes an engine log line and passes the new entry to Write, which adds one
 * JSON line to a file. Sending and cancelling also update the map of pending notifications, which
 * is keyed by id. There is no locking, so callers must stay on one thread.
 */
#include "platform/local_notifications.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/time/time.h"

namespace platform {

LocalNotifications& LocalNotifications::Get() {
  static LocalNotifications* notifications = new LocalNotifications();  // lives to process exit
  return *notifications;
}

std::filesystem::path LocalNotifications::FilePath() {
  return engine::Application::DataPath() / "notifications" / "notifications.jsonl";
}

void LocalNotifications::SendNotification(const LocalNotification& n) {
  calls_.push_back({Call::Kind::Send, n});
  // Assignment replaces a pending entry with the same id, while the history keeps both sends.
  pending_[n.id] = n;
  engine::Log::Info("LocalNotifications: send " + std::to_string(n.id) + " in " +
                    std::to_string(n.delayMs) + " ms: " + n.title + " / " + n.message);
  Write(calls_.back());
}

void LocalNotifications::CancelNotification(int id) {
  LocalNotification n;
  n.id = id;
  calls_.push_back({Call::Kind::Cancel, n});
  // An unknown id erases nothing, yet the call is still recorded and written.
  pending_.erase(id);
  engine::Log::Info("LocalNotifications: cancel " + std::to_string(id));
  Write(calls_.back());
}

// Pending entries are left alone: this clears notifications already shown, not those still waiting
// for their delay.
void LocalNotifications::ClearNotifications() {
  calls_.push_back({Call::Kind::ClearAll, {}});
  engine::Log::Info("LocalNotifications: clear all");
  Write(calls_.back());
}

void LocalNotifications::Write(const Call& call) const {
  nlohmann::json line;
  // The time of the call, not of delivery; a send is due at at_ms plus delay_ms.
  line["at_ms"] = engine::Time::UtcNowUnixMs();
  const LocalNotification& n = call.notification;
  switch (call.kind) {
    case Call::Kind::Send: {
      line["call"] = "send";
      line["id"] = n.id;
      line["delay_ms"] = n.delayMs;
      line["title"] = n.title;
      line["message"] = n.message;
      // Four numbers in braces become a JSON array in the order red, green, blue, alpha.
      line["bg_color"] = {n.bgColor.r, n.bgColor.g, n.bgColor.b, n.bgColor.a};
      line["sound"] = n.sound;
      line["vibrate"] = n.vibrate;
      line["lights"] = n.lights;
      line["big_icon"] = n.bigIcon;
      // No sound name is written as null, which keeps it distinct from an empty name.
      line["sound_name"] = n.soundName ? nlohmann::json(*n.soundName) : nlohmann::json();
      line["channel"] = n.channel;
      // Set explicitly so that a notification without actions gets [] and not null.
      line["actions"] = nlohmann::json::array();
      for (const auto& a : n.actions) line["actions"].push_back({{"id", a.identifier}, {"title", a.title}});
      break;
    }
    case Call::Kind::Cancel:
      line["call"] = "cancel";
      line["id"] = n.id;
      break;
    case Call::Kind::ClearAll:
      line["call"] = "clear_all";
      break;
  }
  const auto path = FilePath();
  // The error is not examined here, because a missing folder makes the open below fail and that is
  // logged.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Append mode keeps the lines of earlier calls and earlier runs.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (!out) {
    engine::Log::Warning("LocalNotifications: cannot write " + path.string());
    return;
  }
  // Replace, not throw, on text that is not UTF-8.
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace platform
