/*
 * Schedules the device's reminders when the game is paused and removes them when it resumes, so
 * they show only while the player is away. Both need a signed-in backend client, whose server time
 * is the base for most delays. A pause runs three passes in order: gifts and matches, dog care,
 * then general reminders. The first pass records whether a gift was forgotten, and the second
 * holds back its overdue notice if so. Delays are worked out in hours, turned into milliseconds
 * and handed to the platform plugin under one id per kind of reminder.
 */
#include "game/reengagement/local_notification_manager.h"

#include <cmath>
#include <limits>
#include <vector>

#include "framework/core/random_helper.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"

namespace {

using Zelvo::DateTime;
using Zelvo::TimeSpan;
using ID = LocalNotificationManager::LocalNotificationsID;
constexpr double kMsPerHour = 3'600'000.0;

// Turns 1.5 hours into 5,400,000 ms. The test is written as "not greater than zero" so that NaN
// gives 0 as well.
std::int64_t HoursToMs(double hours) {
  const double ms = hours * kMsPerHour;
  // The plugin takes no negative or unbounded delays.
  if (!(ms > 0)) return 0;
  // Converting a double beyond the 64-bit range to an integer is undefined, so it is capped before
  // the cast.
  if (ms >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(ms);
}

// The search resumes after the inserted text, so a dog whose name contains the placeholder itself
// does not loop forever. The pattern must not be empty, since that matches everywhere.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The adopted dogs, in catalogue order.
template <class F>
void ForEachAdoptedDog(F&& visit) {
  Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data || !data->dogList) return;
  auto& dogs = data->GameData().DogsData;
  for (const DogInfo& info : data->dogList->list) {
    // Catalogue ids double as indexes into the player's dogs. The sign is checked first, because a
    // negative id would turn into a huge index in the cast.
    if (info.id < 0 || static_cast<std::size_t>(info.id) >= dogs.size()) continue;
    const Data::PlayerDogData& dog = dogs[static_cast<std::size_t>(info.id)];
    if (dog.adopted) visit(dog);
  }
}

}  // namespace

void LocalNotificationManager::Initialize(const Zelvo::Parameters& parameters) {
  Manager::Initialize(parameters);
  RemoveAll();
}

void LocalNotificationManager::RemoveAll() {
  auto& plugin = platform::LocalNotifications::Get();
  plugin.ClearNotifications();
  // Covers ids 0 to kNotificationCount - 1, so a new kind of reminder needs an id below that count
  // or it would not be cancelled on resume.
  for (int id = 0; id < kNotificationCount; ++id) plugin.CancelNotification(id);
}

void LocalNotificationManager::ManagerPause(bool pause) {
  Net::GameSparksClient* backend = Comp::MainGame::gamesparksManager;
  if (!backend || !backend->IsPlayerAuthenticated()) return;
  if (!pause) {
    RemoveAll();
    return;
  }
  // A factor for every delay: 0 in test mode makes all reminders due at once, 1 leaves them as
  // computed.
  _timeChangeIfTest = _testNotif ? 0 : 1;
  const DateTime timeNow = backend->ServerTimeNow();
  // Must be reset before the competitive pass, which only ever sets it to true; otherwise a gift
  // forgotten at an earlier pause would still silence the care notice.
  _forgotGift = false;
  CompetitiveNotifications(timeNow);
  MinigamesNotifications(timeNow);
  GeneralNotifications(timeNow);
}

void LocalNotificationManager::SetNotification(LocalNotificationsID id, std::int64_t timeForNotif,
                                               const std::string& title, const std::string& message,
                                               platform::NotificationColor color) {
  platform::LocalNotification n;
  n.id = static_cast<int>(id);
  n.delayMs = timeForNotif * _timeChangeIfTest;
  n.title = title;
  n.message = message;
  n.bgColor = color;
  n.sound = n.vibrate = n.lights = true;
  n.bigIcon = "";
  n.soundName = std::nullopt;
  n.channel = "default";
  platform::LocalNotifications::Get().SendNotification(n);
}

// With a dog, the lookup key gains "_F" or "_M" and its name fills the placeholder. Without one,
// the key is used as it stands and placeholders stay in the text. The fallback quotes the key
// without its suffix.
std::string LocalNotificationManager::DogText(std::string_view key, const std::optional<Dog>& dog) {
  std::string id(key);
  if (dog) id += dog->sex == EnumKorvane::DogSex::GIRL ? "_F" : "_M";
  const std::string fallback = std::string(key) + " not found";
  auto* i18n = Comp::MainGame::i18nManager;
  std::string text = i18n ? i18n->GetMessage(id, fallback) : fallback;
  if (dog) ReplaceAll(text, "<dogname>", dog->name);
  return text;
}

void LocalNotificationManager::SendDog(ID id, std::string_view titleKey, std::string_view messageKey, const Dog& dog,
                                       double hours) {
  SetNotification(id, HoursToMs(hours), DogText(titleKey, dog), DogText(messageKey, dog), kColor);
}

void LocalNotificationManager::SendPlain(ID id, std::string_view titleKey, std::string_view messageKey, double hours,
                                         std::string_view titleFallback) {
  std::string title = DogText(titleKey, std::nullopt);
  // A missing title is recognised by DogText's exact fallback wording, so the two must change
  // together.
  if (!titleFallback.empty() && title == std::string(titleKey) + " not found")
    title = std::string(titleFallback) + " not found";
  SetNotification(id, HoursToMs(hours), title, DogText(messageKey, std::nullopt), kColor);
}

void LocalNotificationManager::CompetitiveNotifications(DateTime timeNow) {
  std::optional<Dog> forgotten, next;
  double best = std::numeric_limits<double>::infinity();
  ForEachAdoptedDog([&](const Data::PlayerDogData& dog) {
    // Such a dog returns early and is no candidate for the next gift. If several qualify, the last
    // in catalogue order is announced.
    if (timeNow >= dog.lastGiftTime.AddHours(24) && dog.victories >= GlobalVariables::victoriesToOpenGift) {
      forgotten = Dog{dog.name, dog.sex};
      _forgotGift = true;
      return;
    }
    // The next gift falls on the midnight after the last one: a gift taken on the 4th at 15:00 is
    // due at 00:00 on the 5th, which at 20:00 leaves 4 hours. The forgotten test above counts 24
    // full hours instead.
    const DateTime nextGift = dog.lastGiftTime.Date().AddHours(24);
    const double h = (nextGift - timeNow).TotalHours();
    if (h > 0 && h < best) {
      best = h;
      next = Dog{dog.name, dog.sex};
    }
  });
  if (forgotten && !forgotten->name.empty())
    SetNotification(ID::GiftNotOpened, 60'000, DogText("NOTIFYTITLE_PRESENTFORGOTTEN", forgotten),
                    DogText("NOTIFY_PRESENTFORGOTTEN", forgotten), kColor);
  if (next && !next->name.empty()) SendDog(ID::GiftActive, "NOTIFYTITLE_PRESENTAVAILABLE", "NOTIFY_PRESENTAVAILABLE", *next, best);

  if (Data::DataManager* data = Comp::MainGame::dataManager) {
    const DateTime at = data->GameData().LastMatchDate.AddHours(GlobalVariables::LastCompetitiveGameExtraHours);
    // The device's clock decides whether the day is over, the backend's how
    // long is left; when they disagree the reminder can already be past, and
    // a past one would show at once.
    const double hours = (at - timeNow).TotalHours();
    if (at > DateTime::UtcNow() && hours > 0)
      SendPlain(ID::LastCompetitiveGame, "NOTIFYTITLE_24HRS", "NOTIFY_24HRS", hours);
  }
}

void LocalNotificationManager::MinigamesNotifications(DateTime timeNow) {
  using HS = DogHealth::HealthStates;
  // Ties a need to the member holding its last care time, the hours until it falls due and its
  // part of the text key, so one loop handles all four.
  struct Need {
    HS state;
    DateTime DogHealth::*last;
    float* hours;
    const char* keyPart;
  };
  const Need needs[] = {{HS::THIRSTY, &DogHealth::lastDrink, &GlobalVariables::hoursThirsty, "WATER"},
                        {HS::OUT_OF_FIT, &DogHealth::lastExercise, &GlobalVariables::hoursOutOfFit, "SPORT"},
                        {HS::HUNGRY, &DogHealth::lastFeed, &GlobalVariables::hoursHungry, "FOOD"},
                        {HS::DIRTY, &DogHealth::lastWash, &GlobalVariables::hoursDirty, "BATH"}};
  auto keyPart = [&](HS state) {
    for (const Need& n : needs)
      if (n.state == state) return n.keyPart;
    return "";
  };

  std::vector<MinigameDogname> overdue;
  double best = std::numeric_limits<double>::infinity();
  std::optional<HS> bestNeed;
  std::optional<Dog> bestDog;
  ForEachAdoptedDog([&](const Data::PlayerDogData& dog) {
    bool newBest = false;
    for (const Need& n : needs) {
      // With a limit of 8 hours and a last meal at 10:00, the need is due at 18:00; at 16:00 that
      // leaves 2 hours, and from 18:00 on it is overdue.
      const DateTime due = (dog.healthState.*n.last).AddHours(*n.hours);
      if (timeNow >= due) {
        // One entry per need, so a dog with three overdue needs is three times as likely to be
        // drawn as a dog with one.
        overdue.emplace_back(n.state, dog.name, dog.sex);
        continue;
      }
      const double h = (due - timeNow).TotalHours();
      if (h < best) {
        best = h;
        bestNeed = n.state;
        newBest = true;
      }
    }
    // The best time is shared by all dogs, so the dog is stored only if it improved on it; that
    // keeps bestDog and bestNeed a matching pair. On a tie the earlier one stays.
    if (newBest) bestDog = Dog{dog.name, dog.sex};
  });

  // Skipped after a forgotten gift, whose notice uses the same one-minute delay.
  if (!overdue.empty() && !_forgotGift) {
    const MinigameDogname& pick = overdue[static_cast<std::size_t>(Zelvo::RandomHelper::Int(static_cast<int>(overdue.size())))];
    const std::string part = keyPart(pick.minigame);
    const Dog dog{pick.dogName, pick.sex};
    SetNotification(ID::MinigameNotDone, 60'000, DogText("NOTIFYTITLE_FORGOTACTIVITY_" + part, dog),
                    DogText("NOTIFY_FORGOTACTIVITY_" + part, dog), kColor);
  }
  if (bestNeed && bestDog && !bestDog->name.empty()) {
    const std::string part = keyPart(*bestNeed);
    SendDog(ID::MinigameActive, "NOTIFYTITLE_ACTIVITYFIRST_" + part, "NOTIFY_ACTIVITYFIRST_" + part, *bestDog, best);
    SendDog(ID::MinigameActiveSecondReminder, "NOTIFYTITLE_ACTIVITYSECOND_" + part, "NOTIFY_ACTIVITYSECOND_" + part,
            *bestDog, best + GlobalVariables::MinigameActiveSecondReminderExtraHours);
  }
}

void LocalNotificationManager::GeneralNotifications(DateTime timeNow) {
  // These delays count from the pause, and resuming removes the reminders, so each shows only
  // after an unbroken absence of that length.
  SendPlain(ID::LastTimeOpenFirstReminder, "NOTIFYTITLE_72HRS", "NOTIFY_72HRS", GlobalVariables::LastTimeOpenFirstReminderHours);
  SendPlain(ID::LastTimeOpenSecondReminder, "NOTIFYTITLE_7DAYS", "NOTIFY_7DAYS", GlobalVariables::LastTimeOpenSecondReminderHours);
  SendPlain(ID::LastTimeOpenThirdReminder, "NOTIFYTITLE_2WEEKS", "NOTIFY_2WEEKS", GlobalVariables::LastTimeOpenThirdReminderHours);

  std::string lastName;
  int adopted = 0;
  ForEachAdoptedDog([&](const Data::PlayerDogData& dog) {
    lastName = dog.name;
    ++adopted;
  });
  std::string title = DogText("NOTIFYTITLE_1MONTH", std::nullopt);
  std::string message = DogText("NOTIFY_1MONTH", std::nullopt);
  // The texts were fetched without a dog, so their placeholders are filled here. With three
  // adopted dogs the number is 3 and the name is the last one's in catalogue order; with none, the
  // name is empty and the number 0.
  for (std::string* t : {&title, &message}) {
    ReplaceAll(*t, "<dogname>", lastName);
    ReplaceAll(*t, "<dogsnumber>", std::to_string(adopted));
  }
  SetNotification(ID::LastTimeOpenFourthReminder, HoursToMs(GlobalVariables::LastTimeOpenFourthReminderHours), title,
                  message, kColor);

  DateTime tServer = timeNow.AddHours(GlobalVariables::GoodMorningNightExtraHours);
  DateTime tLocal = DateTime::Now().AddHours(GlobalVariables::GoodMorningNightExtraHours);
  // Both clocks advance together until the local hour is 9 or 21, at most 11 steps. The local
  // clock picks the hour and the server difference gives the delay. With 24 extra hours, a pause
  // at 14:20 local starts from 14:20 the next day and takes 7 steps to 21:20, so the delay is 31
  // hours.
  while (tLocal.Hour() != 9 && tLocal.Hour() != 21) {
    tServer = tServer.AddHours(1);
    tLocal = tLocal.AddHours(1);
  }
  const double u = std::round((tServer - timeNow).TotalHours());
  const bool morningFirst = tLocal.Hour() == 9;
  // The greeting whose hour comes first takes the delay found, and the other follows 12 hours
  // later: in that example good night at 31 hours and good morning at 43.
  SendPlain(ID::GoodMorning, "NOTIFYTITLE_36HRSGOODMORNING", "NOTIFY_36HRSGOODMORNING", morningFirst ? u : u + 12);
  SendPlain(ID::GoodNight, "NOTIFYTITLE_36HRSGOODNIGHT", "NOTIFY_36HRSGOODNIGHT", morningFirst ? u + 12 : u,
            "NOTIFYTITLE36HRS_GOODNIGHT");
}
