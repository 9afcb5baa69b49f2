#pragma once
// Timelines, headless: an authored asset with a duration and events at
// times in seconds, and a player component that plays one asset at a time
// over the object's animation. Each event calls the named operation on the
// components of the player's object (SendMessage), once per play. The
// player advances in the update phase at the animator's execution order;
// it stops by itself at the end.

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/objects/component.h"
#include "engine/objects/execution_order.h"

namespace engine {

struct TimelineEvent {
  float time = 0;  // seconds from the start
  std::string functionName;
  std::any argument;  // empty, float, int or std::string
};

class TimelineAsset {
 public:
  std::string name;
  float duration = 0;  // seconds
  std::vector<TimelineEvent> events;  // by time

  // { "name": ..., "duration": seconds, "events": [ { "time", "function",
  //   and one of "float", "int", "string" } ] }; nothing (logged) when malformed.
  static std::shared_ptr<const TimelineAsset> FromJson(const nlohmann::json& json, std::string_view origin);
};

using TimelineAssetPtr = std::shared_ptr<const TimelineAsset>;

class TimelinePlayer final : public Cloneable<TimelinePlayer> {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::Animator;

  // The asset Play() without an argument plays.
  TimelineAssetPtr playableAsset;

  // Starts the asset from its beginning, whatever was playing.
  void Play(TimelineAssetPtr asset);
  void Play();
  void Stop();

  bool isPlaying() const { return playing_; }
  // Seconds into the asset being played.
  double time() const { return time_; }
  double duration() const { return playableAsset ? playableAsset->duration : 0.0; }
  // Times Play started an asset.
  int playCount() const { return playCount_; }
  // Events fired by the last advance, for tools and tests.
  const std::vector<std::string>& EventsFired() const { return eventsFired_; }

  // Advances by dt seconds; the update phase does this every frame.
  void Advance(float dt);

 protected:
  void OnDisable() override { Stop(); }
  void Update() override;

 private:
  bool playing_ = false;
  double time_ = 0;
  double previous_ = -1;
  int playCount_ = 0;
  std::vector<std::string> eventsFired_;
};

}  // namespace engine
