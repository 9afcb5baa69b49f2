/*
 * Loads timelines from JSON and plays them by sending each due event to the player's object.
 * Loading sorts the events by time, and Advance relies on that order as it moves a time window
 * over them. An event handler may restart, stop or destroy the player during Advance, so the loop
 * checks for this after each message.
 */
#include "engine/animation/timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"

namespace engine {

std::shared_ptr<const TimelineAsset> TimelineAsset::FromJson(const nlohmann::json& json, std::string_view origin) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<const TimelineAsset> {
    Log::Error("TimelineAsset " + std::string(origin) + ": " + why);
    return nullptr;
  };
  if (!json.is_object()) return fail("must be an object");
  auto t = std::make_shared<TimelineAsset>();
  auto name = json.find("name");
  auto duration = json.find("duration");
  if (name == json.end() || !name->is_string()) return fail("\"name\" must be a text");
  if (duration == json.end() || !duration->is_number()) return fail("\"duration\" must be a number");
  t->name = name->get<std::string>();
  t->duration = duration->get<float>();
  // The negated comparison also rejects NaN, which a plain "less than 0" test would let through.
  if (!(t->duration >= 0) || !std::isfinite(t->duration)) return fail("\"duration\" must be 0 or more seconds");
  if (auto events = json.find("events"); events != json.end()) {
    if (!events->is_array()) return fail("\"events\" must be a list");
    for (const auto& e : *events) {
      TimelineEvent ev;
      auto time = e.find("time");
      auto function = e.find("function");
      // On a value that is not an object, find returns end(), so the lookups above are harmless,
      // and the checks run left to right before anything is dereferenced.
      if (!e.is_object() || time == e.end() || !time->is_number() || function == e.end() || !function->is_string() ||
          function->get<std::string>().empty())
        return fail("each event needs a \"time\" and a \"function\"");
      ev.time = time->get<float>();
      ev.functionName = function->get<std::string>();
      // The first match wins, and a whole number under "float" counts as a float too.
      if (auto f = e.find("float"); f != e.end() && f->is_number()) ev.argument = f->get<float>();
      else if (auto i = e.find("int"); i != e.end() && i->is_number_integer()) ev.argument = i->get<int>();
      else if (auto s = e.find("string"); s != e.end() && s->is_string()) ev.argument = s->get<std::string>();
      t->events.push_back(std::move(ev));
    }
    // Stable, so events with equal times fire in the order they were written.
    std::stable_sort(t->events.begin(), t->events.end(),
                     [](const TimelineEvent& a, const TimelineEvent& b) { return a.time < b.time; });
  }
  return t;
}

void TimelinePlayer::Play(TimelineAssetPtr asset) {
  playableAsset = std::move(asset);
  Play();
}

void TimelinePlayer::Play() {
  if (!playableAsset || !IsActiveAndEnabled()) return;
  playing_ = true;
  time_ = 0;
  // Below 0, so that an event at time 0 lies inside the first window.
  previous_ = -1;
  ++playCount_;
}

void TimelinePlayer::Stop() {
  playing_ = false;
  time_ = 0;
}

void TimelinePlayer::Advance(float dt) {
  eventsFired_.clear();
  if (!playing_ || !playableAsset) return;
  // Holding the pointer keeps the event list alive while it is iterated.
  const TimelineAssetPtr asset = playableAsset;  // an event may start another
  const int play = playCount_;
  if (dt > 0) time_ += dt;
  // Summed float frame times fall a few ulps short: the window is shifted by
  // the engine's tolerance, so an event fires once and on time.
  const double end = std::min<double>(time_, asset->duration) + Time::kDueTolerance;
  const ObjectId self = Id();
  for (const TimelineEvent& e : asset->events) {
    if (!(e.time > previous_ && e.time <= end)) continue;
    eventsFired_.push_back(e.functionName);
    if (GameObject* go = gameObject()) go->SendMessage(e.functionName, e.argument, SendMessageOptions::DontRequireReceiver);
    // IsAlive comes first, since a destroyed player's members must not be read. Returning here
    // also leaves previous_ at -1 for a play the event has just started.
    if (!Object::IsAlive(self) || play != playCount_ || !playing_) return;
  }
  previous_ = end;
  if (time_ + Time::kDueTolerance >= asset->duration) Stop();
}

void TimelinePlayer::Update() { Advance(Time::DeltaTime()); }

}  // namespace engine
