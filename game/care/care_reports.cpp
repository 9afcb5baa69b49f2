/*
 * Keeps every report in a shared list until the backend accepts it. SendFeelings and SendTimer
 * queue a report and pass it straight to Send; Update drops acknowledged ones and sends again
 * those that have waited kResendAfter seconds. The backend's answers come back through callbacks
 * that hold weak pointers, so an answer to a report already dropped changes nothing.
 */
#include "game/care/care_reports.h"

#include <algorithm>
#include <string>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "game/foundation/game_sparks_client.h"
#include "game/foundation/main_game.h"

CareReports& CareReports::Get() {
  if (instance_ && engine::Object::IsAlive(instance_)) return *instance_;
  engine::GameObject* go = engine::GameObject::Create("CareReports");
  engine::World::Get().DontDestroyOnLoad(go);
  instance_ = go->AddComponent<CareReports>();
  return *instance_;
}

void CareReports::OnDestroy() {
  if (!pending_.empty())
    engine::Log::Warning("CareReports: " + std::to_string(pending_.size()) + " care report(s) never acknowledged");
  // Get may already have replaced a dead sender; its late destruction must not clear the new one.
  if (instance_ == this) instance_ = nullptr;
}

void CareReports::SendFeelings(int dogID, engine::Vector3 feelings) {
  auto report = std::make_shared<Report>(Report{Report::Kind::Feelings, dogID, 0, feelings, {}, true});
  pending_.push_back(report);
  Send(report);
}

void CareReports::SendTimer(int dogID, int activityID) {
  // timeKnown starts false, so Send fixes the server's time before the first timer message;
  // feelings carry no time and start with true.
  auto report = std::make_shared<Report>(Report{Report::Kind::Timer, dogID, activityID, {}, {}, false});
  pending_.push_back(report);
  Send(report);
}

void CareReports::Send(const std::shared_ptr<Report>& report) {
  report->waited = 0;
  Net::GameSparksClient* backend = Comp::MainGame::gamesparksManager;
  if (!backend) return;  // tried again later, once there is a client
  std::weak_ptr<Report> weak = report;
  Zelvo::Callback<bool> answered(this, [weak](bool ok) {
    const std::shared_ptr<Report> r = weak.lock();
    if (!r || r->acknowledged) return;
    if (ok) {
      r->acknowledged = true;
      return;
    }
    engine::Log::Warning(std::string("CareReports: the backend refused ") +
                         (r->kind == Report::Kind::Timer ? "UPDATE_DOG_TIMER" : "UPDATE_DOG_FEELINGS") +
                         " of dog " + std::to_string(r->dogID) + "; it goes again");
    // Send has just set waited to 0; a refusal raises it to 5, so the next Update finds it due.
    r->waited = kResendAfter;  // at once, on the next frame
  });
  if (report->kind == Report::Kind::Feelings) {
    backend->UpdateDogFeelings(report->dogID, report->feelings, answered);
    return;
  }
  if (!report->timeKnown) {
    if (!backend->HasServerTime()) {
      // The time is fixed once the server's clock is known, and kept for every resend.
      backend->WhenServerTimeKnown(Zelvo::Callback<>(this, [weak, backend, answered] {
        const std::shared_ptr<Report> r = weak.lock();
        // Resends made while the clock is unknown each leave a callback here. The first to run
        // fixes the time and sends; the others stop at this test.
        if (!r || r->timeKnown) return;
        r->time = backend->ServerTimeNow();
        r->timeKnown = true;
        r->waited = 0;
        backend->UpdateDogTimer(r->dogID, r->activityID, r->time, answered);
      }));
      return;
    }
    report->time = backend->ServerTimeNow();
    report->timeKnown = true;
  }
  backend->UpdateDogTimer(report->dogID, report->activityID, report->time, answered);
}

void CareReports::Update() {
  std::erase_if(pending_, [](const auto& r) { return r->acknowledged; });
  // Unscaled time keeps the wait at real seconds whatever the game's time scale.
  const float dt = engine::Time::UnscaledDeltaTime();
  // Sending may answer at once (and so change the list): resend from a copy.
  std::vector<std::shared_ptr<Report>> due;
  for (const auto& r : pending_) {
    r->waited += dt;
    if (r->waited >= kResendAfter) due.push_back(r);
  }
  for (const auto& r : due) {
    // An answer that came during an earlier send in this loop may have settled this one.
    if (r->acknowledged) continue;
    ++resends_;
    engine::Log::Info(std::string("CareReports: ") +
                      (r->kind == Report::Kind::Timer ? "UPDATE_DOG_TIMER" : "UPDATE_DOG_FEELINGS") + " of dog " +
                      std::to_string(r->dogID) + " sent again (no acknowledgement)");
    Send(r);
  }
}
