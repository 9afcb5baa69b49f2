/*
 * Exercises the event catalogue through its public surface: the names events are sent under, the
 * typed property views, and the session event's subscription. The session tests raise the
 * notification themselves through SessionEnded, so they need no running analytics service.
 */
#include "game/foundation/analytics_events.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/notifications.h"

namespace {

using AE = Analytics_Events;

// The text must equal the manager's kSessionEndedEvent, under which the sessions subscribe;
// otherwise no handler would run.
void SessionEnded(const std::string& seconds) {
  Zelvo::Notifications<std::string>::Invoke("SessionEnded", seconds);
}

TEST(AnalyticsEventsTest, EachEventIsSentUnderItsTypeName) {
  EXPECT_EQ(AE::Activity_Start().Name(), "Activity_Start");
  EXPECT_EQ(AE::Match_End().Name(), "Match_End");
  EXPECT_EQ(AE::Match_Rewarded_3rd_Position().Name(), "Match_Rewarded_3rd_Position");
  EXPECT_EQ(AE::Elapsed_Time_Till_Spending_Real_Money().Name(), "Elapsed_Time_Till_Spending_Real_Money");
  EXPECT_EQ(AE::Session().Name(), "Session");
  EXPECT_EQ(AE::FirstSession().Name(), "FirstSession");
}

TEST(AnalyticsEventsTest, PropertiesAreTypedViewsOfTheirKeys) {
  AE::Match_End e;
  EXPECT_EQ(e.Dog_Name(), "");
  EXPECT_EQ(e.Position(), 0);
  e.SetDog_Name("Beagle");
  e.SetPosition(3);
  EXPECT_EQ(e.Dog_Name(), "Beagle");
  EXPECT_EQ(e.Position(), 3);
  // The setter takes 32 bits but the property holds a 64-bit integer, the one type that Number
  // accepts.
  EXPECT_EQ(e.GetProperty("Position")->As<std::int64_t>(), 3);
  EXPECT_FALSE(e.GetProperty("Dog_ID").has_value());
  // The key now holds a value that is not an integer, so the view falls back to 0, just as it does
  // for an absent key.
  e.SetProperty("Position", "third");  // a raiser writing the key itself, with another type
  EXPECT_EQ(e.Position(), 0);

  AE::Activity_Food_End food;
  EXPECT_FALSE(food.Rewarded());
  food.SetRewarded(true);
  EXPECT_TRUE(food.Rewarded());

  AE::Dog_Unlocked unlocked;
  unlocked.SetProperty("Acquisition", "Tutorial");
  EXPECT_EQ(unlocked.Acquisition(), "Tutorial");
  EXPECT_FALSE(unlocked.DataReady());
}

TEST(AnalyticsEventsTest, EachSessionHearsOneSessionEnd) {
  auto first = std::make_unique<AE::Session>();
  EXPECT_FALSE(first->TotalTime().has_value());
  SessionEnded("12.5");
  EXPECT_EQ(first->TotalTime(), "12.5");
  EXPECT_TRUE(first->DataReady());
  EXPECT_FALSE(first->IsListening());

  // The next stay's event reports the next session; the first keeps its own.
  auto second = std::make_unique<AE::Session>();
  // The first event stopped listening at "12.5", so "40" reaches only the second; the reset leaves
  // the first without a time and not ready.
  first->ResetEvent();  // as the analytics service does once it has sent it
  SessionEnded("40");
  EXPECT_EQ(second->TotalTime(), "40");
  EXPECT_FALSE(first->DataReady());
  EXPECT_FALSE(first->TotalTime().has_value());
}

TEST(AnalyticsEventsTest, DestroyAndDestructionStopListening) {
  AE::FirstSession first;
  first.Destroy();
  EXPECT_FALSE(first.IsListening());
  {
    // Subscribes on construction and unsubscribes as the block closes, before the notification
    // below is raised.
    AE::Session gone;
  }
  SessionEnded("3");  // must not reach the destroyed session
  EXPECT_FALSE(first.DataReady());
  first.SetNum_Match_Started(2);
  EXPECT_EQ(first.Num_Match_Started(), 2);
  // A number under this key gives no value at all, not the text "5".
  first.SetProperty("TotalTime", 5);
  EXPECT_FALSE(first.TotalTime().has_value());
}

}  // namespace
