#pragma once
// The backend reports of a finished care activity: the dog's feelings
// ("UPDATE_DOG_FEELINGS") and the served need's timer ("UPDATE_DOG_TIMER").
// Both are idempotent (the same values, the same time), so each is sent
// again until the backend acknowledges it: a lost reply, or a refusal,
// would otherwise leave the dog hungry in the record while the home screen
// shows it fed. The sender lives on an object of its own that outlives the
// scene, so reports go on while the game runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "framework/core/date_time.h"

class CareReports final : public engine::Component {
 public:
  // Seconds without an acknowledgement before a report goes again.
  static constexpr float kResendAfter = 5;

  // The one sender, made on first use.
  static CareReports& Get();

  // The dog's feelings as they stand now.
  void SendFeelings(int dogID, engine::Vector3 feelings);
  // The timer set to the server's time once it is known (the same time on
  // every resend).
  void SendTimer(int dogID, int activityID);

  // Reports not yet acknowledged.
  std::size_t Pending() const { return pending_.size(); }
  // Resends so far (for the log and the demo).
  int Resends() const { return resends_; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  struct Report {
    enum class Kind { Feelings, Timer } kind;
    int dogID = 0;
    int activityID = 0;
    engine::Vector3 feelings;
    Zelvo::DateTime time;
    bool timeKnown = false;
    float waited = 0;  // seconds since it last went
    bool acknowledged = false;
  };
  void Send(const std::shared_ptr<Report>& report);

  std::vector<std::shared_ptr<Report>> pending_;
  int resends_ = 0;
  static inline CareReports* instance_ = nullptr;
};
