// The real-time packets: one sender per op, and the receive path, which
// checks each packet against the op table and hands it to its op's handler.

#include "game/online/game_sparks_manager.h"

#include <algorithm>

#include "engine/math/random.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/skill_id.h"
#include "game/online/game_sparks_internal.h"
#include "wire/rt_ops.h"

namespace Net {

using namespace Internal;
using platform::RTData;
using platform::RTDelivery;
using platform::RTPacket;
namespace op = wire::op;

namespace {

// Peer ids start at 1 and player numbers at 0, so the highest peer id is also the number of
// players; player 2 is peer 3.
constexpr int kPlayers = wire::kMaxPeer;  // player numbers 0..3, peer ids 1..4

// Fixes the wire order of a rotation as x, y, z, w. Pose passes the vector to its listeners
// without turning it back into a quaternion, so they depend on this order.
engine::Vector4 ToVector4(engine::Quaternion q) { return {q.x, q.y, q.z, q.w}; }

bool IsPlayer(int number) { return number >= 0 && number < kPlayers; }
bool IsPeer(int id) { return id >= 1 && id <= kPlayers; }

// The bounds of the op table's ranges, as this client holds them.
bool InRange(wire::Range range, std::int32_t v) {
  using wire::Range;
  // There is no default case, so a value that matches no enumerator falls through to the final
  // false and its field is refused.
  switch (range) {
    case Range::Any: return true;
    case Range::Player: return IsPlayer(v);
    case Range::PlayerOrNone: return v == -1 || IsPlayer(v);
    case Range::Peer: return IsPeer(v);
    // A count may equal the number of players, while a place must stay below it: 4 is a valid
    // PeerCount but not a valid Place.
    case Range::PeerCount: return v >= 0 && v <= kPlayers;
    case Range::Place: return v >= 0 && v < kPlayers;
    case Range::NonNegative:
    // Dog ids have a lower bound here and no upper one, so a listener that uses one as an index
    // has to check the top end itself.
    case Range::DogId: return v >= 0;
    case Range::SkillId: return SkillIdFromInt(v).has_value();
    // A ball id carries its thrower's player number, and an id that decodes to nobody in 0..3 is
    // refused. GreenBallBounce relies on this when it passes the thrower to SpeaksFor.
    case Range::BallId: return v > 0 && IsPlayer(DataWhenTrigger::Thrower(v));
  }
  return false;
}

// Why a packet with this fault is dropped.
std::string Problem(const wire::FieldFault& fault) {
  using wire::Range;
  // This wording stays for a fault that is neither NotFinite nor OutOfRange.
  const char* what = "is missing";
  if (fault.fault == wire::Fault::NotFinite) what = "is not finite";
  if (fault.fault == wire::Fault::OutOfRange) {
    switch (fault.range) {
      case Range::Player:
      case Range::PlayerOrNone: what = "is no player number"; break;
      case Range::Peer: what = "is no peer id"; break;
      case Range::PeerCount: what = "counts more than the match's places"; break;
      case Range::Place: what = "is out of 0..3"; break;
      // InRange accepts every value for Any, so this label just keeps the switch complete; the
      // wording is meant for NonNegative.
      case Range::Any:
      case Range::NonNegative: what = "is negative"; break;
      case Range::DogId: what = "is no dog id"; break;
      case Range::SkillId: what = "is no skill id"; break;
      case Range::BallId: what = "is no ball id"; break;
    }
  }
  // A Player field 2 holding 7 gives "field 2 is no player number", which DropPacket appends to
  // the op and the sender.
  return "field " + std::to_string(fault.number) + " " + what;
}

// A packet's fields once they hold against its op: every read finds its value.
class Checked {
 public:
  // Keeps a reference and copies nothing, so a Checked must not outlive the packet it reads.
  explicit Checked(const RTData& data) : data_(data) {}
  // The fallback makes an absent field read as 0 without any error. A handler must therefore read
  // just the field numbers and types that its op's table entry has checked.
  int Int(unsigned n) const { return data_.GetInt(n).value_or(0); }
  std::int64_t Long(unsigned n) const { return data_.GetLong(n).value_or(0); }
  float Float(unsigned n) const { return data_.GetFloat(n).value_or(0.0f); }
  engine::Vector3 Vector3(unsigned n) const { return data_.GetVector3(n).value_or(engine::Vector3()); }
  engine::Vector4 Vector4(unsigned n) const { return data_.GetVector4(n).value_or(engine::Vector4()); }

 private:
  const RTData& data_;
};

}  // namespace

// --- Senders ---

int GameSparksManager::SendPacket(int opCode, RTDelivery delivery, const RTData& data, const Targets& targets,
                                  bool skipWithoutSession) {
  // The senders hand their packets over here, so the check for a session is made in one place and
  // they need none of their own.
  if (!_session) {
    // The dog, skill and ball code may send outside an online match; the
    // other senders are only called inside one.
    if (!skipWithoutSession)
      engine::Log::Warning("GameSparksManager: op " + std::to_string(opCode) + " not sent: there is no match session");
    // The result is 1 with or without the warning, so a caller can still tell that nothing was
    // sent. With a session, the result is whatever the session returns.
    return 1;
  }
  return _session->SendData(opCode, delivery, data, targets);
}

// The packet holds no player number. On receipt, Position names the dog by the packet's sender, so
// this form cannot move a rival that the sender drives; SendPositionRotation can.
int GameSparksManager::SendData(engine::Vector3 value, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetVector3(1, value);
  return SendPacket(OC_GAMEPLAY_POSITION, RTDelivery::UnreliableSequenced, *data, targetPlayers, false);
}

// Takes a player number from 0, not a peer id. It goes in field 1 because OnPacketReceived looks
// there when it checks that the sender may speak for the player.
int GameSparksManager::SendPositionRotation(int player, engine::Vector3 position, engine::Quaternion rotation,
                                            const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetVector3(2, position).SetVector4(3, ToVector4(rotation));
  return SendPacket(OC_GAMEPLAY_POSITION_ROTATION, RTDelivery::UnreliableSequenced, *data, targetPlayers, false);
}

// isDrinking travels as the int it is, and PeeAmount passes it on as an int too. Outside a match
// the call returns 1 without a warning.
int GameSparksManager::SendPeeAmount(int player, float value, int isDrinking, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetFloat(2, value).SetInt(3, isDrinking);
  return SendPacket(OC_GAMEPLAY_PEE_AMOUNT, RTDelivery::UnreliableSequenced, *data, targetPlayers, true);
}

// This overload sends the pee state, while the one taking a Vector3 sends a position; the argument
// types alone choose the op. PeeState reads any value above 0 as peeing, so 1 and 2 mean the same
// and 0 means stopped.
int GameSparksManager::SendData(int player, int value, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetInt(2, value);
  return SendPacket(OC_GAMEPLAY_PEE_STATE, RTDelivery::UnreliableSequenced, *data, targetPlayers, true);
}

// The fields match those of SendPositionRotation, and Pose reads both. The op is all that tells a
// forced pose from an ordinary one, so a change to one layout has to be made in the other and in
// Pose.
int GameSparksManager::SendForcePositionRotation(int player, engine::Vector3 position, engine::Quaternion rotation,
                                                 const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetVector3(2, position).SetVector4(3, ToVector4(rotation));
  return SendPacket(OC_GAMEPLAY_FORCE_POSITION_ROTATION, RTDelivery::UnreliableSequenced, *data, targetPlayers,
                    false);
}

// Leaves out font.isOn. FountainState reads the same seven fields from a different op, with the
// on/off state added as field 8, so the numbering of the two should be kept in step.
int GameSparksManager::SendFontData(const FontData& font, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, font.fontId)
      .SetFloat(2, font.stateTransitionTimeOffOn)
      .SetFloat(3, font.stateTransitionTimeOnOff)
      .SetFloat(4, font.minTimeOn)
      .SetFloat(5, font.minTimeOff)
      .SetFloat(6, font.turnOnProbability)
      .SetFloat(7, font.turnOffProbability);
  return SendPacket(op::kFountainTable, RTDelivery::Reliable, *data, targetPlayers, false);
}

// Here the timer is field 1 and the fountain's id field 2, unlike SendFontData, where the id comes
// first. The parameter travels as its enumerator's number, so reordering that enum changes what is
// sent.
int GameSparksManager::SendFontParameterChange(const FontModification& modification, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetFloat(1, modification.timer)
      .SetInt(2, modification.fontId)
      .SetInt(3, static_cast<int>(modification.parameter))
      .SetFloat(4, modification.value);
  return SendPacket(op::kFountainChange, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendGlorpData(const GlorpMapData& glorpMap, const Targets& targetPlayers) {
  // The test is for presence, not for size: a team with a count of 0 passes, while one whose count
  // was never set stops the send. It also has to come before the values are dereferenced below.
  if (!glorpMap.team1 || !glorpMap.team2 || !glorpMap.team3 || !glorpMap.team4 || !glorpMap.total) {
    engine::Log::Error("GameSparksManager::SendGlorpData: the count needs all four teams and its total");
    // Differs from the 1 that SendPacket returns without a session, so a caller can tell an
    // incomplete count from a missing match.
    return 2;
  }
  auto data = RTData::Get();
  data->SetInt(1, *glorpMap.team1)
      .SetInt(2, *glorpMap.team2)
      .SetInt(3, *glorpMap.team3)
      .SetInt(4, *glorpMap.team4)
      .SetInt(5, *glorpMap.total);
  // The results hang on this one packet: it travels reliably.
  return SendPacket(op::kCounts, RTDelivery::Reliable, *data, targetPlayers, false);
}

// Field 1 is a dog id, not a player number, so this packet does not say which player is ready.
int GameSparksManager::SendPlayerReady(int dogID, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, dogID);
  return SendPacket(op::kPlayerReady, RTDelivery::Reliable, *data, targetPlayers, false);
}

// PlayerLevel hands the player number to its listeners as sent, counted from 0, while the pose and
// pee handlers add 1 to make a peer id.
int GameSparksManager::SendPlayerLevel(int playerID, int level, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, playerID).SetInt(2, level);
  return SendPacket(op::kPlayerLevel, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendPickedBonestick(int spawnerID, int groupId, int picker, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, spawnerID).SetInt(2, groupId).SetInt(3, picker);
  return SendPacket(op::kBonestickTaken, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendBonestickSpawnerData(int spawnerID, int spawnerGroupId, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, spawnerID).SetInt(2, spawnerGroupId);
  return SendPacket(op::kSpawnerTable, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendBonestickSpawnerModification(float minTime, float maxTime, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetFloat(1, minTime).SetFloat(2, maxTime);
  return SendPacket(op::kRespawnInterval, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendBonestickGroupModification(int groupId, float activation, float activation_maxValue,
                                                      float deactivation, float deactivation_maxValue,
                                                      int biscuitsMax, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, groupId)
      .SetFloat(2, activation)
      .SetFloat(3, activation_maxValue)
      .SetFloat(4, deactivation)
      .SetFloat(5, deactivation_maxValue)
      .SetInt(6, biscuitsMax);
  return SendPacket(op::kGroupTiming, RTDelivery::Reliable, *data, targetPlayers, false);
}

// Goes out without a warning when there is no session, as the skill and ball senders do.
int GameSparksManager::SendBonestickAmount(int player, int bonesticks, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetInt(2, bonesticks);
  return SendPacket(op::kBonestickAmount, RTDelivery::Reliable, *data, targetPlayers, true);
}

// The three skill senders write the same two fields, and the Skill handler tells them apart by op
// alone.
int GameSparksManager::SendPlayerUsesSkill(int playerID, int skillID, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, playerID).SetInt(2, skillID);
  return SendPacket(op::kUsesSkill, RTDelivery::Reliable, *data, targetPlayers, true);
}

int GameSparksManager::SendPlayerClickSkill(int playerID, int skillID, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, playerID).SetInt(2, skillID);
  return SendPacket(op::kClickSkill, RTDelivery::Reliable, *data, targetPlayers, true);
}

int GameSparksManager::SendPlayerUnclickSkill(int playerID, int skillID, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, playerID).SetInt(2, skillID);
  return SendPacket(op::kUnclickSkill, RTDelivery::Reliable, *data, targetPlayers, true);
}

// The player is field 5, since field 1 holds the ball. Pass -1 when no dog was hit:
// GreenBallBounce on the receiving side treats any other number as a dog.
int GameSparksManager::SendGreenBallBounce(int ballID, engine::Vector3 position, engine::Vector3 direction,
                                           bool hasCollisionWithPlayer, int playerID, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, ballID)
      .SetVector3(2, position)
      .SetVector3(3, direction)
      .SetInt(4, hasCollisionWithPlayer ? 1 : 0)
      .SetInt(5, playerID);
  return SendPacket(op::kGreenBallBounce, RTDelivery::Reliable, *data, targetPlayers, true);
}

// Nothing is checked here, but the SkillVictims handler drops a packet that lists the user or the
// same dog twice, so the caller must pass distinct victims without the user.
int GameSparksManager::SendSkillVictims(const SkillVictims& choice, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, choice.user)
      .SetInt(2, choice.skill)
      .SetInt(3, choice.use)
      .SetInt(4, choice.step)
      .SetInt(5, static_cast<int>(choice.victims.size()));
  // Victims fill the fields from 6 on, one each: two victims use fields 6 and 7. An empty list
  // adds none, and the count of 0 in field 5 tells the receiver to read no further.
  for (std::size_t i = 0; i < choice.victims.size(); ++i) data->SetInt(static_cast<unsigned>(6 + i), choice.victims[i]);
  return SendPacket(op::kSkillVictims, RTDelivery::Reliable, *data, targetPlayers, true);
}

// --- Receiving ---

void GameSparksManager::DropPacket(const platform::RTPacket& packet, const std::string& why) {
  // The count goes up for each dropped packet, including those a handler refuses after the op
  // table has accepted them.
  ++_droppedPackets;
  engine::Log::Warning("GameSparksManager::OnPacketReceived: dropped op " + std::to_string(packet.OpCode) +
                       " from peer " + std::to_string(packet.Sender) + ": " + why);
}

bool GameSparksManager::SpeaksFor(int sender, int player) const {
  // A player's own peer may always speak for it, and so may the peer recorded as its driver. With
  // peer 1 driving rival peer 3, packets about player 2 are accepted from peers 3 and 1.
  const int peer = player + 1;
  // IsPeer guards the array index, and an entry of 0 means that no driver is recorded, so it must
  // not match a sender of 0.
  return sender == peer || (IsPeer(peer) && _rivalDrivers[peer] != 0 && _rivalDrivers[peer] == sender);
}

// One handler an op (or a few alike), called once the packet's fields hold
// against the op table and its sender may speak for the player it names.
// Each reads all it needs before it raises anything: a listener may end the
// session, and the packet with it.
struct PacketHandlers {
  using Handler = void (*)(GameSparksManager& self, const RTPacket& packet, const Checked& f);

  static void Position(GameSparksManager&, const RTPacket& packet, const Checked& f) {
    const auto v = f.Vector3(1);
    Zelvo::Notifications<int, engine::Vector3>::Invoke(UsedEvents::OnNetTransformUpdated, packet.Sender, v);
  }

  static void Pose(GameSparksManager&, const RTPacket& packet, const Checked& f) {
    // p counts from 0; the events below get p + 1, the peer id, which matches the sender id that
    // Position raises.
    const int p = f.Int(1);
    const auto position = f.Vector3(2);
    const auto rotation = f.Vector4(3);
    using Pose = Zelvo::Notifications<int, engine::Vector3, engine::Vector4>;
    if (packet.OpCode == op::kPositionRotation)
      Pose::Invoke(UsedEvents::OnNetTransformRotUpdated, p + 1, position, rotation);
    else
      Pose::Invoke(UsedEvents::OnNetForceTransformRotUpdated, p + 1, position, rotation);
  }

  static void PeeAmount(GameSparksManager&, const RTPacket&, const Checked& f) {
    const int p = f.Int(1);
    const float amount = f.Float(2);
    const int drinking = f.Int(3);
    Zelvo::Notifications<int, float, int>::Invoke(UsedEvents::OnNetPeeUpdated, p + 1, amount, drinking);
  }

  static void PeeState(GameSparksManager&, const RTPacket&, const Checked& f) {
    const int p = f.Int(1);
    const int state = f.Int(2);
    Zelvo::Notifications<int, bool>::Invoke(UsedEvents::OnNetIsPeeingUpdated, p + 1, state > 0);
  }

  static void FountainState(GameSparksManager&, const RTPacket&, const Checked& f) {
    FontData font;
    font.fontId = f.Int(1);
    font.stateTransitionTimeOffOn = f.Float(2);
    font.stateTransitionTimeOnOff = f.Float(3);
    font.minTimeOn = f.Float(4);
    font.minTimeOff = f.Float(5);
    font.turnOnProbability = f.Float(6);
    font.turnOffProbability = f.Float(7);
    font.isOn = f.Int(8) != 0;
    Zelvo::Notifications<FontData>::Invoke(UsedEvents::OnNetRefreshFontState, font);
  }

  static void Results(GameSparksManager&, const RTPacket& packet, const Checked& f) {
    GlorpMapData map;
    // Pointers in field order let the loop below fill the map: field 1 goes to team1 and field 5
    // to the total.
    std::optional<int>* slots[] = {&map.team1, &map.team2, &map.team3, &map.team4, &map.total};
    for (unsigned n = 1; n <= 5; ++n) *slots[n - 1] = f.Int(n);
    Zelvo::Notifications<int, GlorpMapData>::Invoke(UsedEvents::OnNetGlobalResults, packet.Sender, map);
  }

  static void Roster(GameSparksManager& self, const RTPacket&, const Checked& f) {
    // Field 1 counts the entries, and each takes three fields: the first uses 2, 3 and 4, the
    // second 5, 6 and 7. A count of 0 gives an empty roster, and the event is still raised.
    const int n = f.Int(1);
    PlayerListInfo roster;
    for (int i = 0; i < n; ++i)
      roster.AddPlayerInfo(static_cast<std::uint32_t>(f.Int(static_cast<unsigned>(2 + 3 * i))),
                           static_cast<std::uint32_t>(f.Int(static_cast<unsigned>(3 + 3 * i))),
                           static_cast<std::uint32_t>(f.Int(static_cast<unsigned>(4 + 3 * i))));
    // Without a session the listeners get peer id 0 and an empty peer list. Both are read before
    // any listener runs, since one of them may end the session.
    Zelvo::Notifications<int, std::vector<int>, PlayerListInfo>::Invoke(
        UsedEvents::OnNetStartGame, self._session ? self._session->PeerId() : 0,
        self._session ? self._session->ActivePeers() : std::vector<int>(), roster);
    // A player who leaves early keeps the fourth place's rating change.
    self.Grant_ELO(GlobalVariables::ELO_FourthPosition);
  }

  static void PlayerLevel(GameSparksManager&, const RTPacket&, const Checked& f) {
    const int p = f.Int(1);
    const int level = f.Int(2);
    Zelvo::Notifications<int, int>::Invoke(UsedEvents::SendPlayerLevel, p, level);
  }

  static void StartSpotsOrColours(GameSparksManager&, const RTPacket& packet, const Checked& f) {
    std::vector<int> values;
    // The order is kept: field 1 becomes element 0 and field 4 element 3.
    for (unsigned n = 1; n <= 4; ++n) values.push_back(f.Int(n));
    if (packet.OpCode == op::kStartSpots)
      Zelvo::Notifications<std::vector<int>>::Invoke(UsedEvents::SetRandomPlayersStartPosition, values);
    else
      Zelvo::Notifications<std::vector<int>>::Invoke(UsedEvents::SetRandomPlayersColors, values);
  }

  static void Clock(GameSparksManager&, const RTPacket& packet, const Checked& f) {
    const std::int64_t ms = f.Long(1);
    Zelvo::Notifications<int, std::int64_t>::Invoke(UsedEvents::OnNetClockSync, packet.Sender, ms);
  }

  static void Rivals(GameSparksManager& self, const RTPacket&, const Checked& f) {
    // Each rival takes four fields: its peer id, its driver and two numbers for the seed. The
    // first uses fields 2 to 5, the second 6 to 9.
    const int n = f.Int(1);
    struct Rival {
      int peer, driver, seed;
    };
    // The whole packet is copied out before the first event. Raising events while still reading
    // would leave later rivals to be read from a packet that a listener may already have ended.
    std::vector<Rival> rivals;
    for (int i = 0; i < n; ++i) {
      const unsigned at = static_cast<unsigned>(4 * i);
      const int rival = f.Int(2 + at), driver = f.Int(3 + at);
      // The two numbers' sum seeds the rival, wrapping as 32-bit integers do.
      const std::int64_t sum = static_cast<std::int64_t>(f.Int(4 + at)) + f.Int(5 + at);
      // The sum is made in 64 bits because overflow of a signed int is undefined. 2147483647 + 1
      // gives 2147483648, which ends up as the seed -2147483648.
      rivals.push_back({rival, driver, static_cast<int>(static_cast<std::uint32_t>(sum))});
    }
    // The driver is stored before the event, so SpeaksFor already accepts it while the listeners
    // run. Seeding inside the loop keeps one rival's draws from depending on how many the previous
    // rival's listeners made.
    for (const Rival& r : rivals) {
      self._rivalDrivers[r.peer] = r.driver;
      // Seeded right before the event: every client's listener draws alike.
      engine::Random::InitState(static_cast<std::uint32_t>(r.seed));
      Zelvo::Notifications<int, int, int>::Invoke(UsedEvents::OnNetAIPlayerConnected, r.peer, r.driver, r.seed);
    }
  }

  static void RivalDriver(GameSparksManager& self, const RTPacket&, const Checked& f) {
    const int rival = f.Int(1), driver = f.Int(2);
    // Replaces the earlier driver, whose packets for this rival are refused from now on. Storing
    // it before the event means listeners already see the new driver in force.
    self._rivalDrivers[rival] = driver;
    Zelvo::Notifications<int, int>::Invoke(UsedEvents::OnNetAIPlayerOwnership, rival, driver);
  }

  static void BonestickAppears(GameSparksManager&, const RTPacket&, const Checked& f) {
    const int spawner = f.Int(1);
    Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, spawner);
  }

  static void BonestickAmount(GameSparksManager&, const RTPacket&, const Checked& f) {
    const int p = f.Int(1);
    const int bonesticks = f.Int(2);
    Zelvo::Notifications<int, int>::Invoke(UsedEvents::RefreshPlayerBonestickCount, p, bonesticks);
  }

  static void Skill(GameSparksManager&, const RTPacket& packet, const Checked& f) {
    const int p = f.Int(1);
    const int skill = f.Int(2);
    using Skill = Zelvo::Notifications<int, int>;
    // Whatever is neither a use nor a click is raised as an unclick, so another op mapped to this
    // handler would need a branch of its own.
    if (packet.OpCode == op::kUsesSkill)
      Skill::Invoke(UsedEvents::PlayerUsesSkill, p, skill);
    else if (packet.OpCode == op::kClickSkill)
      Skill::Invoke(UsedEvents::PlayerClickSkill, p, skill);
    else
      Skill::Invoke(UsedEvents::PlayerUnclickSkill, p, skill);
  }

  static void GreenBallBounce(GameSparksManager& self, const RTPacket& packet, const Checked& f) {
    DataWhenTrigger contact;
    contact.ballID = f.Int(1);
    contact.position = f.Vector3(2);
    contact.direction = f.Vector3(3);
    // Just 1 counts as true, which is what SendGreenBallBounce writes for a collision; a 2 would
    // read as false.
    contact.destroyBall = f.Int(4) == 1;
    contact.playerID = f.Int(5);
    // The thrower's device reports every contact; another device only a
    // hit on a dog it drives.
    const bool hit = contact.destroyBall && contact.playerID != -1;
    // The op table cannot settle who may send this, because the right depends on the ball's
    // thrower and on whether a dog was hit.
    contact.fromThrowersDevice = self.SpeaksFor(packet.Sender, DataWhenTrigger::Thrower(contact.ballID));
    // Say player 0 threw the ball and nobody drives for another. Peer 2 reporting a hit on player
    // 1 is accepted, with fromThrowersDevice false; peer 2 reporting a bounce off a wall is
    // dropped.
    if (!contact.fromThrowersDevice && !(hit && self.SpeaksFor(packet.Sender, contact.playerID)))
      return self.DropPacket(packet, "the sender drives neither the ball's thrower nor the dog hit");
    Zelvo::Notifications<DataWhenTrigger>::Invoke(UsedEvents::GreenBallBounce, contact);
  }

  static void SkillVictims(GameSparksManager& self, const RTPacket& packet, const Checked& f) {
    Net::SkillVictims choice{f.Int(1), f.Int(2), f.Int(3), f.Int(4), {}};
    const int count = f.Int(5);
    // InRange sees one value at a time, so checks between fields are made here. With user 0 and
    // victims 1, 2, 1 the packet is dropped at field 8; the event comes after the loop, so
    // listeners never get part of a list.
    for (int i = 0; i < count; ++i) {
      const unsigned n = static_cast<unsigned>(6 + i);
      const int dog = f.Int(n);
      const bool again = std::find(choice.victims.begin(), choice.victims.end(), dog) != choice.victims.end();
      if (dog == choice.user) return self.DropPacket(packet, "field " + std::to_string(n) + " names the skill's user");
      if (again) return self.DropPacket(packet, "field " + std::to_string(n) + " names a dog a second time");
      choice.victims.push_back(dog);
    }
    Zelvo::Notifications<Net::SkillVictims>::Invoke(UsedEvents::SkillVictimsChosen, choice);
  }
};

namespace {

struct OpHandler {
  int opCode;
  PacketHandlers::Handler handle;
};

// Ops that share a layout may share a handler. The table is constexpr so that the check below can
// read it during the build.
constexpr OpHandler kHandlers[] = {
    {op::kPosition, PacketHandlers::Position},
    {op::kPositionRotation, PacketHandlers::Pose},
    {op::kForcePositionRotation, PacketHandlers::Pose},
    {op::kPeeAmount, PacketHandlers::PeeAmount},
    {op::kPeeState, PacketHandlers::PeeState},
    {op::kFountainState, PacketHandlers::FountainState},
    {op::kResults, PacketHandlers::Results},
    {op::kRoster, PacketHandlers::Roster},
    {op::kPlayerLevel, PacketHandlers::PlayerLevel},
    {op::kStartSpots, PacketHandlers::StartSpotsOrColours},
    {op::kColours, PacketHandlers::StartSpotsOrColours},
    {op::kClock, PacketHandlers::Clock},
    {op::kRivals, PacketHandlers::Rivals},
    {op::kRivalDriver, PacketHandlers::RivalDriver},
    {op::kBonestickAppears, PacketHandlers::BonestickAppears},
    {op::kBonestickAmount, PacketHandlers::BonestickAmount},
    {op::kUsesSkill, PacketHandlers::Skill},
    {op::kClickSkill, PacketHandlers::Skill},
    {op::kUnclickSkill, PacketHandlers::Skill},
    {op::kSkillVictims, PacketHandlers::SkillVictims},
    {op::kGreenBallBounce, PacketHandlers::GreenBallBounce},
};

// Every op a client receives has one handler, and no other op has one.
constexpr bool HandlesJustTheOpsClientsReceive() {
  // Goes through the op table: an op that clients receive must be listed exactly once, and any
  // other op not at all.
  for (const wire::OpSpec& spec : wire::kOps) {
    const bool received = spec.from == wire::OpClass::ClientToClients || spec.from == wire::OpClass::RelayToClients;
    int handlers = 0;
    for (const OpHandler& h : kHandlers) handlers += h.opCode == spec.code ? 1 : 0;
    if (handlers != (received ? 1 : 0)) return false;
  }
  // The first loop cannot notice a handler whose op is missing from the op table, because it
  // visits declared ops alone. This one looks from the other side.
  for (const OpHandler& h : kHandlers) {
    bool declared = false;
    for (const wire::OpSpec& spec : wire::kOps) declared = declared || spec.code == h.opCode;
    if (!declared) return false;
  }
  return true;
}
// Adding an op for clients without a handler, or listing one twice, stops the build instead of
// losing packets at run time.
static_assert(HandlesJustTheOpsClientsReceive());

}  // namespace

void GameSparksManager::OnPacketReceived(const platform::RTPacket& packet) {
  // The result is null for an op outside the table. That becomes Unknown below and returns early,
  // so spec may be dereferenced after that point.
  const wire::OpSpec* spec = wire::FindOp(packet.OpCode);
  const auto kind = spec ? spec->from : wire::OpClass::Unknown;
  // Ops for the relay's script, and ops outside the table, change nothing here.
  if (kind == wire::OpClass::ClientToRelay || kind == wire::OpClass::Unknown) return;
  // The sender rule depends on the op's class: a client cannot pass off a packet as the relay's,
  // and the relay's id is not accepted where a peer must be the sender.
  if (kind == wire::OpClass::RelayToClients && packet.Sender != wire::kRelaySender)
    return DropPacket(packet, "only the relay sends it");
  if (kind == wire::OpClass::ClientToClients && !IsPeer(packet.Sender))
    return DropPacket(packet, "it does not come from a peer of the match");

  // Every field is read (and checked) before anything is raised.
  if (const auto fault = wire::FirstFault(*spec, packet.Data.Fields(), InRange))
    return DropPacket(packet, Problem(*fault));
  // Built after FirstFault has found nothing, which is what lets the handlers read fields without
  // testing for absent ones.
  const Checked f(packet.Data);
  // For ops marked namesPlayer, field 1 is the player number. If peer 3 sends a pose for player 0
  // and does not drive that player, the packet is dropped here and its handler never runs.
  if (spec->namesPlayer && !SpeaksFor(packet.Sender, f.Int(1)))
    return DropPacket(packet, "the sender does not drive player " + std::to_string(f.Int(1)));
  // The static_assert above guarantees one match for an op that gets this far. Returning straight
  // from the handler matters: a listener may have ended the session, so neither packet nor f may
  // be touched afterwards.
  for (const OpHandler& h : kHandlers)
    if (h.opCode == packet.OpCode) return h.handle(*this, packet, f);
}

}  // namespace Net
