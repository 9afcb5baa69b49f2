#pragma once
// The service that brings the player back: each time the app goes to the
// background while signed in, it schedules phone-local reminders from the
// player record and the backend clock (gifts, care needs, the daily match,
// come-back reminders, good morning and good night); each return to the
// foreground, and its own start, removes them all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/date_time.h"
#include "framework/core/manager.h"
#include "game/foundation/dog_health.h"
#include "game/foundation/enum_korvane.h"
#include "platform/local_notifications.h"

class LocalNotificationManager : public Zelvo::Manager {
 public:
  enum class LocalNotificationsID : int {
    MinigameNotDone = 0,
    MinigameActive = 1,
    MinigameActiveSecondReminder = 2,
    GiftNotOpened = 3,
    GiftActive = 4,
    LastCompetitiveGame = 5,
    SadDog = 6,
    GoodMorning = 7,
    GoodNight = 8,
    LastTimeOpenFirstReminder = 9,
    LastTimeOpenSecondReminder = 10,
    LastTimeOpenThirdReminder = 11,
    LastTimeOpenFourthReminder = 12,
  };
  static constexpr int kNotificationCount = 13;
  static constexpr platform::NotificationColor kColor{255, 68, 68, 255};

  struct MinigameDogname {
    DogHealth::HealthStates minigame;
    std::string dogName;
    EnumKorvane::DogSex sex;
    MinigameDogname(DogHealth::HealthStates m, std::string name, EnumKorvane::DogSex s)
        : minigame(m), dogName(std::move(name)), sex(s) {}
  };

  // Test switch: every delay becomes 0.
  bool _testNotif = false;

  void Initialize(const Zelvo::Parameters& parameters) override;

  void SetNotification(LocalNotificationsID id, std::int64_t timeForNotif, const std::string& title,
                       const std::string& message, platform::NotificationColor color);

 protected:
  void ManagerPause(bool pause) override;

 private:
  struct Dog {
    std::string name;
    EnumKorvane::DogSex sex;
  };
  void RemoveAll();
  void CompetitiveNotifications(Zelvo::DateTime timeNow);
  void MinigamesNotifications(Zelvo::DateTime timeNow);
  void GeneralNotifications(Zelvo::DateTime timeNow);
  // A localised text: key plus the dog's suffix, falling back to the key's
  // "not found" text, with "<dogname>" replaced.
  static std::string DogText(std::string_view key, const std::optional<Dog>& dog);
  void SendDog(LocalNotificationsID id, std::string_view titleKey, std::string_view messageKey, const Dog& dog,
               double hours);
  void SendPlain(LocalNotificationsID id, std::string_view titleKey, std::string_view messageKey, double hours,
                 std::string_view titleFallback = {});

  int _timeChangeIfTest = 1;
  bool _forgotGift = false;
};
