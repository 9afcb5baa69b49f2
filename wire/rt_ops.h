#pragma once
// The op codes of a match's real-time packets, declared once: each op's
// fields, who may send it (the clients to each other, the clients to the
// relay's match script, or the script to the clients) and whether its field 1
// names the dog it speaks for. The relay forwards and checks senders by this
// table, the game's client checks what it receives against it, and a test
// holds every sender to it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "wire/rt_wire.h"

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
inline constexpr int kSkillVictims = 603;
inline constexpr int kGreenBallBounce = 701;
}  // namespace op

enum class OpClass { ClientToClients, ClientToRelay, RelayToClients, Unknown };

// What an int field's value must be beyond its type. The table names the
// rule; the receiver holds the bounds (a skill id's count is the game's).
enum class Range : std::uint8_t {
  Any,
  Player,        // a player number: peer id - 1
  PlayerOrNone,  // a player number, or -1
  Peer,          // a peer id of the match
  PeerCount,     // how many entries follow: at most the match's places
  Place,         // a start spot or colour: 0..3
  NonNegative,
  DogId,         // a breed id: not negative
  SkillId,
  BallId,        // a green ball's id, naming a player as its thrower
};

struct FieldSpec {
  std::uint8_t number;  // in an entry: counted from the entry's first field, from 1
  FieldType type;
  Range range = Range::Any;
  // Checked once every field of the op (or of its entry) is read rather than
  // as this one is read: it decides which fault a packet with two is named by.
  bool rangeAfterReads = false;
};

// Every field is required. An op with entries has its last own field count
// them; they follow it, each entry.size() fields long.
struct OpSpec {
  int code;
  OpClass from;
  bool namesPlayer;  // field 1 is the player number (peer id - 1) of the dog it speaks for
  std::span<const FieldSpec> fields;
  std::span<const FieldSpec> entry = {};
};

namespace fields {
using enum FieldType;
inline constexpr FieldSpec kPosition[] = {{1, Vector3}};
inline constexpr FieldSpec kPose[] = {{1, Int, Range::Player}, {2, Vector3}, {3, Vector4}};
inline constexpr FieldSpec kPeeAmount[] = {{1, Int, Range::Player}, {2, Float}, {3, Int}};
inline constexpr FieldSpec kPlayerAndInt[] = {{1, Int, Range::Player}, {2, Int}};
inline constexpr FieldSpec kFountainTable[] = {{1, Int},   {2, Float}, {3, Float}, {4, Float},
                                               {5, Float}, {6, Float}, {7, Float}};
inline constexpr FieldSpec kFountainState[] = {{1, Int},   {2, Float}, {3, Float}, {4, Float},
                                               {5, Float}, {6, Float}, {7, Float}, {8, Int}};
inline constexpr FieldSpec kFountainChange[] = {{1, Float}, {2, Int}, {3, Int}, {4, Float}};
inline constexpr FieldSpec kResults[] = {{1, Int, Range::NonNegative},
                                         {2, Int, Range::NonNegative},
                                         {3, Int, Range::NonNegative},
                                         {4, Int, Range::NonNegative},
                                         {5, Int, Range::NonNegative}};
inline constexpr FieldSpec kFiveInts[] = {{1, Int}, {2, Int}, {3, Int}, {4, Int}, {5, Int}};
inline constexpr FieldSpec kOneInt[] = {{1, Int}};
inline constexpr FieldSpec kTwoInts[] = {{1, Int}, {2, Int}};
inline constexpr FieldSpec kEntryCount[] = {{1, Int, Range::PeerCount}};
inline constexpr FieldSpec kRosterEntry[] = {
    {1, Int, Range::Peer}, {2, Int, Range::NonNegative, true}, {3, Int, Range::DogId, true}};
inline constexpr FieldSpec kPlaces[] = {
    {1, Int, Range::Place}, {2, Int, Range::Place}, {3, Int, Range::Place}, {4, Int, Range::Place}};
inline constexpr FieldSpec kClock[] = {{1, Long}};
// A rival, its driver, and two numbers whose sum seeds it.
inline constexpr FieldSpec kRivalEntry[] = {{1, Int, Range::Peer}, {2, Int, Range::Peer}, {3, Int}, {4, Int}};
inline constexpr FieldSpec kRivalDriver[] = {{1, Int, Range::Peer}, {2, Int, Range::Peer}};
inline constexpr FieldSpec kTwoFloats[] = {{1, Float}, {2, Float}};
// The point, its group, and the player number of the dog that took the stick.
inline constexpr FieldSpec kBonestickTaken[] = {{1, Int}, {2, Int}, {3, Int, Range::Player}};
inline constexpr FieldSpec kGroupTiming[] = {{1, Int}, {2, Float}, {3, Float}, {4, Float}, {5, Float}, {6, Int}};
inline constexpr FieldSpec kBonestickAmount[] = {{1, Int, Range::Player}, {2, Int, Range::NonNegative}};
inline constexpr FieldSpec kSkill[] = {{1, Int, Range::Player}, {2, Int, Range::SkillId}};
// The user, its skill, which of its uses of it (from 1) and which of that
// use's choices (from 0), then the victims its device chose there.
inline constexpr FieldSpec kSkillVictims[] = {{1, Int, Range::Player},
                                              {2, Int, Range::SkillId},
                                              {3, Int, Range::NonNegative},
                                              {4, Int, Range::NonNegative},
                                              {5, Int, Range::PeerCount}};
inline constexpr FieldSpec kVictim[] = {{1, Int, Range::Player}};
// The ball, where it is and where it goes, 1 when it ends, the dog it hit (-1: none).
inline constexpr FieldSpec kGreenBallBounce[] = {{1, Int, Range::BallId, true},
                                                 {2, Vector3},
                                                 {3, Vector3},
                                                 {4, Int},
                                                 {5, Int, Range::PlayerOrNone, true}};
}  // namespace fields

// The ops the relay's script takes check their values themselves (each its
// own log line), so the table gives only their fields' types.
inline constexpr OpSpec kOps[] = {
    {op::kPosition, OpClass::ClientToClients, false, fields::kPosition},
    {op::kPositionRotation, OpClass::ClientToClients, true, fields::kPose},
    {op::kPeeAmount, OpClass::ClientToClients, true, fields::kPeeAmount},
    {op::kPeeState, OpClass::ClientToClients, true, fields::kPlayerAndInt},
    {op::kForcePositionRotation, OpClass::ClientToClients, true, fields::kPose},
    {op::kFountainTable, OpClass::ClientToRelay, false, fields::kFountainTable},
    {op::kFountainState, OpClass::RelayToClients, false, fields::kFountainState},
    {op::kFountainChange, OpClass::ClientToRelay, false, fields::kFountainChange},
    {op::kResults, OpClass::RelayToClients, false, fields::kResults},
    {op::kCounts, OpClass::ClientToRelay, false, fields::kFiveInts},
    {op::kPlayerReady, OpClass::ClientToRelay, false, fields::kOneInt},
    {op::kRoster, OpClass::RelayToClients, false, fields::kEntryCount, fields::kRosterEntry},
    {op::kPlayerLevel, OpClass::ClientToClients, true, fields::kPlayerAndInt},
    {op::kStartSpots, OpClass::RelayToClients, false, fields::kPlaces},
    {op::kColours, OpClass::RelayToClients, false, fields::kPlaces},
    {op::kClock, OpClass::RelayToClients, false, fields::kClock},
    {op::kRivals, OpClass::RelayToClients, false, fields::kEntryCount, fields::kRivalEntry},
    {op::kRivalDriver, OpClass::RelayToClients, false, fields::kRivalDriver},
    {op::kBonestickAppears, OpClass::RelayToClients, false, fields::kOneInt},
    {op::kBonestickTaken, OpClass::ClientToRelay, false, fields::kBonestickTaken},
    {op::kSpawnerTable, OpClass::ClientToRelay, false, fields::kTwoInts},
    {op::kRespawnInterval, OpClass::ClientToRelay, false, fields::kTwoFloats},
    {op::kGroupTiming, OpClass::ClientToRelay, false, fields::kGroupTiming},
    {op::kBonestickAmount, OpClass::ClientToClients, true, fields::kBonestickAmount},
    {op::kUsesSkill, OpClass::ClientToClients, true, fields::kSkill},
    {op::kClickSkill, OpClass::ClientToClients, true, fields::kSkill},
    {op::kUnclickSkill, OpClass::ClientToClients, true, fields::kSkill},
    {op::kSkillVictims, OpClass::ClientToClients, true, fields::kSkillVictims, fields::kVictim},
    {op::kGreenBallBounce, OpClass::ClientToClients, false, fields::kGreenBallBounce},
};

// Nothing for a code outside the table.
constexpr const OpSpec* FindOp(int opCode) {
  for (const OpSpec& spec : kOps)
    if (spec.code == opCode) return &spec;
  return nullptr;
}

constexpr OpClass ClassOf(int opCode) {
  const OpSpec* spec = FindOp(opCode);
  return spec ? spec->from : OpClass::Unknown;
}

constexpr bool NamesPlayer(int opCode) {
  const OpSpec* spec = FindOp(opCode);
  return spec && spec->namesPlayer;
}

// The first fault of a packet's fields against its op, in the order a
// receiver reads them: each field of the op (then of each entry, once the
// count holds) is read, its type and finiteness checked, then its range, but
// a range checked after the reads waits for the last field of its group.
enum class Fault : std::uint8_t { Missing, NotFinite, OutOfRange };  // Missing: absent or of another type
struct FieldFault {
  int number;
  Fault fault;
  Range range;  // the rule broken, for OutOfRange; else Any
  bool operator==(const FieldFault&) const = default;
};
using InRange = bool (*)(Range range, std::int32_t value);
std::optional<FieldFault> FirstFault(const OpSpec& spec, const Fields& fields, InRange inRange);

// True when the fields are exactly the op's, each of its type (values not looked at).
bool Matches(const OpSpec& spec, const Fields& fields);

}  // namespace wire
