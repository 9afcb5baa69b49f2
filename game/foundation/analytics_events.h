#pragma once
// The catalogue of analytics events the game reports. Each nested type is a
// CustomEvent sent under its own type name, with typed views of its
// properties: a text reads "" when absent, a number 0, a flag false.
//
// A raiser builds the event, sets its properties, registers it with the
// analytics service, then marks it ready; the general event of a pair
// (Activity_Start, then Activity_Food_Start) goes first. The raiser owns the
// event and keeps it until the service has sent it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/services/analytics/custom_event.h"

class Analytics_Events {
 public:
  Analytics_Events() = delete;

  // Base of every catalogue event: the typed property views.
  class Event : public Zelvo::Analytics::CustomEvent {
   protected:
    using CustomEvent::CustomEvent;
    std::string Text(std::string_view key) const;
    std::int32_t Number(std::string_view key) const;
    bool Flag(std::string_view key) const;
  };

  // Reported once per stay in the foreground: it hears "SessionEnded" once,
  // takes the session's length as TotalTime, becomes ready and stops
  // listening.
  class Session : public Event {
   public:
    Session() : Session("Session") {}
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // None when absent or not a text.
    std::optional<std::string> TotalTime() const;
    // Stores the text and marks the event ready.
    void SetTotalTime(std::string time);
    // Handler of "SessionEnded": the first call only.
    void SetTime(const std::string& time);
    // Stops listening to "SessionEnded".
    void Destroy();
    bool IsListening() const { return _listening; }

   protected:
    explicit Session(std::string name);

   private:
    bool _listening = false;
  };

  class FirstSession : public Session {
   public:
    FirstSession() : Session("FirstSession") {}
#define GLORP_NUMBER(Name) \
  std::int32_t Name() const { return Number(#Name); } \
  void Set##Name(std::int32_t v) { SetProperty(#Name, v); }
    GLORP_NUMBER(Num_Match_Started)
    GLORP_NUMBER(Num_Match_Completed)
    GLORP_NUMBER(Num_Postmatch_Minigame_Completed)
    GLORP_NUMBER(Num_Minigame_Started)
    GLORP_NUMBER(Num_Minigame_Completed)
  };

#define GLORP_TEXT(Name) \
  std::string Name() const { return Text(#Name); } \
  void Set##Name(std::string v) { SetProperty(#Name, std::move(v)); }
#define GLORP_FLAG(Name) \
  bool Name() const { return Flag(#Name); } \
  void Set##Name(bool v) { SetProperty(#Name, v); }
#define GLORP_EVENT(Type, ...)          \
  class Type : public Event {           \
   public:                              \
    Type() : Event(#Type) {}            \
    __VA_ARGS__                         \
  };

  GLORP_EVENT(Activity_Start, GLORP_TEXT(Activity_Name) GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Activity_Food_Start, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Activity_Water_Start, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Activity_Wash_Start, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Activity_Exercise_Start, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Activity_End, GLORP_TEXT(Activity_Name) GLORP_TEXT(Dog_Name) GLORP_NUMBER(Earns))
  GLORP_EVENT(Activity_Food_End, GLORP_TEXT(Dog_Name) GLORP_FLAG(Rewarded))
  GLORP_EVENT(Activity_Water_End, GLORP_TEXT(Dog_Name) GLORP_FLAG(Rewarded))
  GLORP_EVENT(Activity_Wash_End, GLORP_TEXT(Dog_Name) GLORP_FLAG(Rewarded))
  GLORP_EVENT(Activity_Exercise_End, GLORP_TEXT(Dog_Name) GLORP_FLAG(Rewarded))
  GLORP_EVENT(Minigame, GLORP_TEXT(Minigame_Name) GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Minigame_Pet, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Minigame_Stick, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Minigame_Love, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Minigame_Whistle, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Minigame_Bone, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(First_Action, GLORP_TEXT(Action))
  GLORP_EVENT(Match_Start, GLORP_TEXT(Dog_Name))
  GLORP_EVENT(Match_End, GLORP_TEXT(Dog_Name) GLORP_NUMBER(Position) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_1st_Position, GLORP_TEXT(Dog_Name) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_2nd_Position, GLORP_TEXT(Dog_Name) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_3rd_Position, GLORP_TEXT(Dog_Name) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_4th_Position, GLORP_TEXT(Dog_Name) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_Rewarded, GLORP_FLAG(Watched) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_Rewarded_1st_Position, GLORP_FLAG(Watched) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_Rewarded_2nd_Position, GLORP_FLAG(Watched) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_Rewarded_3rd_Position, GLORP_FLAG(Watched) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Match_Rewarded_4th_Position, GLORP_FLAG(Watched) GLORP_NUMBER(Bonesticks))
  GLORP_EVENT(Bought_Product, GLORP_TEXT(ProductID))
  GLORP_EVENT(First_Bought_Product, GLORP_TEXT(ProductID))
  GLORP_EVENT(First_Bought_Product_After_Real_Money, GLORP_TEXT(ProductID))
  GLORP_EVENT(Second_Bought_Product_After_Real_Money, GLORP_TEXT(ProductID))
  GLORP_EVENT(First_Bought_Product_Real_Money, GLORP_TEXT(ProductID))
  GLORP_EVENT(Elapsed_Time_Till_Spending_Real_Money, GLORP_NUMBER(ElapsedDays))
  // Acquisition is written by its raiser through SetProperty.
  GLORP_EVENT(Dog_Unlocked, GLORP_TEXT(Dog_Name) std::string Acquisition() const { return Text("Acquisition"); })

#undef GLORP_EVENT
#undef GLORP_FLAG
#undef GLORP_TEXT
#undef GLORP_NUMBER
};
