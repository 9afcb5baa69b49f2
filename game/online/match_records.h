#pragma once
// The match's records that real-time packets carry. The match's own classes
// use these (LevelMatch's fountain records, GlorpCounter's per-team counts,
// the roster's announced players, the green ball's contact), so the packet
// dispatch and its listeners agree on one type per bus payload.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math/vector.h"

namespace Net {

// Per-team counts, or shares of the floor in ten-thousandths (op 200, no total).
struct GlorpMapData {
  std::optional<int> team1, team2, team3, team4;
  std::optional<int> total;
  bool operator==(const GlorpMapData&) const = default;
};

enum class FontParameter : int {
  NONE = 0,
  STATE_TRANSITION_TIME_OFF_ON = 1,
  STATE_TRANSITION_TIME_ON_OFF = 2,
  MIN_TIME_ON = 3,
  MIN_TIME_OFF = 4,
  TURN_ON_PROBABILITY = 5,
  TURN_OFF_PROBABILITY = 6,
};

// One fountain's state as the relay last decided it (op 121), or its
// authored table as uploaded (op 120, without isOn).
struct FontData {
  int fontId = 0;
  float stateTransitionTimeOffOn = 0;
  float stateTransitionTimeOnOff = 0;
  float minTimeOn = 0;
  float minTimeOff = 0;
  float turnOnProbability = 0;
  float turnOffProbability = 0;
  bool isOn = false;
};

// A timed change of one fountain parameter (op 122).
struct FontModification {
  float timer = 0;
  int fontId = 0;
  FontParameter parameter = FontParameter::NONE;
  float value = 0;
};

// The roster of op 203: three parallel lists, entry i one announced player.
struct PlayerListInfo {
  std::vector<std::uint32_t> peerId;
  std::vector<std::uint32_t> playerId;
  std::vector<std::uint32_t> dogId;

  void AddPlayerInfo(std::uint32_t peer, std::uint32_t player, std::uint32_t dog);
  // The dog of the first entry with that peer id; 0 when none (a negative id matches nothing).
  std::uint32_t GetDogID(int lookingForId) const;
};

// One contact of a green ball (op 701).
struct DataWhenTrigger {
  // A ball's id is its thrower's player number with that thrower's own
  // count of throws, so every client names a ball alike whatever other
  // throws it has or has not seen.
  static constexpr int kIdsPerThrower = 100000;
  static constexpr int BallID(int thrower, int count) { return thrower * kIdsPerThrower + count % kIdsPerThrower; }
  static constexpr int Thrower(int ballID) { return ballID / kIdsPerThrower; }

  int ballID = 0;
  engine::Vector3 position;
  engine::Vector3 direction;
  bool destroyBall = false;
  int playerID = -1;
  // Not sent: set on arrival when the device that drives the thrower sent
  // it, whose record says where the ball explodes.
  bool fromThrowersDevice = false;
};

// The victims the device that drives a skill's user chose from where the
// dogs stood, at one choice of one use (op 603); every other device applies
// this list rather than choosing from its own, later copy of the dogs.
struct SkillVictims {
  int user = 0;   // player number
  int skill = 0;  // skill id
  int use = 0;    // the user's uses of that skill so far, this one counted
  int step = 0;   // the use's choices before this one
  std::vector<int> victims;
  bool operator==(const SkillVictims&) const = default;
};

}  // namespace Net
