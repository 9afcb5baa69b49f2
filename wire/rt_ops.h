#pragma once
// The op codes of a match's real-time packets and who may send each: the
// clients to each other, the clients to the relay's match script, or the
// script to the clients.

namespace wire {

namespace op {
inline constexpr int kPosition = 100;
inline constexpr int kPositionRotation = 101;
inline constexpr int kPeeAmount = 102;
inline constexpr int kPeeState = 103;
inline constexpr int kForcePositionRotation = 104;
inline constexpr int kFountainTable = 120;
inline constexpr int kFountainState = 121;
inline constexpr int kFountainChange = 122;
inline constexpr int kResults = 200;
inline constexpr int kCounts = 201;
inline constexpr int kPlayerReady = 202;
inline constexpr int kRoster = 203;
inline constexpr int kPlayerLevel = 204;
inline constexpr int kStartSpots = 205;
inline constexpr int kColours = 206;
inline constexpr int kClock = 300;
inline constexpr int kRivals = 400;
inline constexpr int kRivalDriver = 401;
inline constexpr int kBonestickAppears = 500;
inline constexpr int kBonestickTaken = 501;
inline constexpr int kSpawnerTable = 502;
inline constexpr int kRespawnInterval = 503;
inline constexpr int kGroupTiming = 504;
inline constexpr int kBonestickAmount = 505;
inline constexpr int kUsesSkill = 600;
inline constexpr int kClickSkill = 601;
inline constexpr int kUnclickSkill = 602;
inline constexpr int kGreenBallBounce = 701;
}  // namespace op

enum class OpClass { ClientToClients, ClientToRelay, RelayToClients, Unknown };

constexpr OpClass ClassOf(int opCode) {
  switch (opCode) {
    case op::kPosition: case op::kPositionRotation: case op::kPeeAmount: case op::kPeeState:
    case op::kForcePositionRotation: case op::kPlayerLevel: case op::kBonestickAmount: case op::kUsesSkill:
    case op::kClickSkill: case op::kUnclickSkill: case op::kGreenBallBounce:
      return OpClass::ClientToClients;
    case op::kFountainTable: case op::kFountainChange: case op::kCounts: case op::kPlayerReady:
    case op::kBonestickTaken: case op::kSpawnerTable: case op::kRespawnInterval: case op::kGroupTiming:
      return OpClass::ClientToRelay;
    case op::kFountainState: case op::kResults: case op::kRoster: case op::kStartSpots: case op::kColours:
    case op::kClock: case op::kRivals: case op::kRivalDriver: case op::kBonestickAppears:
      return OpClass::RelayToClients;
    default:
      return OpClass::Unknown;
  }
}

// Ops whose field 1 is the player number (peer id - 1) of the dog they speak for.
constexpr bool NamesPlayer(int opCode) {
  switch (opCode) {
    case op::kPositionRotation: case op::kPeeAmount: case op::kPeeState: case op::kForcePositionRotation:
    case op::kPlayerLevel: case op::kBonestickAmount: case op::kUsesSkill: case op::kClickSkill:
    case op::kUnclickSkill:
      return true;
    default:
      return false;
  }
}

}  // namespace wire
