// The real-time packets: one sender per op, and the receive routine that
// turns each packet into its bus event.

#include "game/online/game_sparks_manager.h"

#include <cmath>

#include "engine/math/random.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_internal.h"
#include "server/rt_ops.h"

namespace Net {

using namespace Internal;
using platform::RTData;
using platform::RTDelivery;
namespace op = server::rt::op;

namespace {

constexpr int kPlayers = server::rt::kMaxPeer;  // player numbers 0..3, peer ids 1..4
constexpr int kSkillIds = 8;                    // WHISTLE 0 .. GREEN_BALL 7

engine::Vector4 ToVector4(engine::Quaternion q) { return {q.x, q.y, q.z, q.w}; }

bool IsPlayer(int number) { return number >= 0 && number < kPlayers; }
bool IsPeer(int id) { return id >= 1 && id <= kPlayers; }
bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(engine::Vector4 v) { return Finite(engine::Vector3(v.x, v.y, v.z)) && std::isfinite(v.w); }

// Reads a packet's fields; the first one missing, of another type, or not
// finite marks the packet bad, and what was read is then not used.
class Fields {
 public:
  explicit Fields(const RTData& data) : data_(data) {}
  int Int(unsigned n) { return Take(data_.GetInt(n), n, 0); }
  std::int64_t Long(unsigned n) { return Take(data_.GetLong(n), n, std::int64_t{0}); }
  float Float(unsigned n) {
    const float v = Take(data_.GetFloat(n), n, 0.0f);
    if (!std::isfinite(v)) Fail(n, "is not finite");
    return v;
  }
  engine::Vector3 Vector3(unsigned n) {
    const engine::Vector3 v = Take(data_.GetVector3(n), n, engine::Vector3());
    if (!Finite(v)) Fail(n, "is not finite");
    return v;
  }
  engine::Vector4 Vector4(unsigned n) {
    const engine::Vector4 v = Take(data_.GetVector4(n), n, engine::Vector4());
    if (!Finite(v)) Fail(n, "is not finite");
    return v;
  }
  // A value read earlier must lie in a range.
  void Require(bool ok, unsigned n, const char* what) {
    if (!ok) Fail(n, what);
  }
  bool Ok() const { return problem_.empty(); }
  const std::string& Problem() const { return problem_; }

 private:
  template <class T>
  T Take(const std::optional<T>& v, unsigned n, T fallback) {
    if (!v) {
      Fail(n, "is missing");
      return fallback;
    }
    return *v;
  }
  void Fail(unsigned n, const char* what) {
    if (problem_.empty()) problem_ = "field " + std::to_string(n) + " " + what;
  }
  const RTData& data_;
  std::string problem_;
};

}  // namespace

// --- Senders ---

int GameSparksManager::SendPacket(int opCode, RTDelivery delivery, const RTData& data, const Targets& targets,
                                  bool skipWithoutSession) {
  if (!_session) {
    // The dog, skill and ball code may send outside an online match; the
    // other senders are only called inside one.
    if (!skipWithoutSession)
      engine::Log::Warning("GameSparksManager: op " + std::to_string(opCode) + " not sent: there is no match session");
    return 1;
  }
  return _session->SendData(opCode, delivery, data, targets);
}

int GameSparksManager::SendData(engine::Vector3 value, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetVector3(1, value);
  return SendPacket(OC_GAMEPLAY_POSITION, RTDelivery::UnreliableSequenced, *data, targetPlayers, false);
}

int GameSparksManager::SendPositionRotation(int player, engine::Vector3 position, engine::Quaternion rotation,
                                            const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetVector3(2, position).SetVector4(3, ToVector4(rotation));
  return SendPacket(OC_GAMEPLAY_POSITION_ROTATION, RTDelivery::UnreliableSequenced, *data, targetPlayers, false);
}

int GameSparksManager::SendPeeAmount(int player, float value, int isDrinking, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetFloat(2, value).SetInt(3, isDrinking);
  return SendPacket(OC_GAMEPLAY_PEE_AMOUNT, RTDelivery::UnreliableSequenced, *data, targetPlayers, true);
}

int GameSparksManager::SendData(int player, int value, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetInt(2, value);
  return SendPacket(OC_GAMEPLAY_PEE_STATE, RTDelivery::UnreliableSequenced, *data, targetPlayers, true);
}

int GameSparksManager::SendForcePositionRotation(int player, engine::Vector3 position, engine::Quaternion rotation,
                                                 const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetVector3(2, position).SetVector4(3, ToVector4(rotation));
  return SendPacket(OC_GAMEPLAY_FORCE_POSITION_ROTATION, RTDelivery::UnreliableSequenced, *data, targetPlayers,
                    false);
}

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

int GameSparksManager::SendFontParameterChange(const FontModification& modification, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetFloat(1, modification.timer)
      .SetInt(2, modification.fontId)
      .SetInt(3, static_cast<int>(modification.parameter))
      .SetFloat(4, modification.value);
  return SendPacket(op::kFountainChange, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendGlorpData(const GlorpMapData& glorpMap, const Targets& targetPlayers) {
  if (!glorpMap.team1 || !glorpMap.team2 || !glorpMap.team3 || !glorpMap.team4 || !glorpMap.total) {
    engine::Log::Error("GameSparksManager::SendGlorpData: the count needs all four teams and its total");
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

int GameSparksManager::SendPlayerReady(int dogID, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, dogID);
  return SendPacket(op::kPlayerReady, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendPlayerLevel(int playerID, int level, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, playerID).SetInt(2, level);
  return SendPacket(op::kPlayerLevel, RTDelivery::Reliable, *data, targetPlayers, false);
}

int GameSparksManager::SendPickedBonestick(int spawnerID, int groupId, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, spawnerID).SetInt(2, groupId);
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

int GameSparksManager::SendBonestickAmount(int player, int bonesticks, const Targets& targetPlayers) {
  auto data = RTData::Get();
  data->SetInt(1, player).SetInt(2, bonesticks);
  return SendPacket(op::kBonestickAmount, RTDelivery::Reliable, *data, targetPlayers, true);
}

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

// --- Receiving ---

void GameSparksManager::DropPacket(const platform::RTPacket& packet, const std::string& why) {
  ++_droppedPackets;
  engine::Log::Warning("GameSparksManager::OnPacketReceived: dropped op " + std::to_string(packet.OpCode) +
                       " from peer " + std::to_string(packet.Sender) + ": " + why);
}

bool GameSparksManager::SpeaksFor(int sender, int player) const {
  const int peer = player + 1;
  return sender == peer || (IsPeer(peer) && _rivalDrivers[peer] != 0 && _rivalDrivers[peer] == sender);
}

void GameSparksManager::OnPacketReceived(const platform::RTPacket& packet) {
  const int opCode = packet.OpCode;
  const auto kind = server::rt::ClassOf(opCode);
  // Ops for the relay's script, and ops outside the table, change nothing here.
  if (kind == server::rt::OpClass::ClientToRelay || kind == server::rt::OpClass::Unknown) return;
  if (kind == server::rt::OpClass::RelayToClients && packet.Sender != server::rt::kRelaySender)
    return DropPacket(packet, "only the relay sends it");
  if (kind == server::rt::OpClass::ClientToClients && !IsPeer(packet.Sender))
    return DropPacket(packet, "it does not come from a peer of the match");

  Fields f(packet.Data);
  // Every field is read (and checked) before anything is raised.
  auto player = [&](unsigned n) {
    const int p = f.Int(n);
    f.Require(IsPlayer(p), n, "is no player number");
    return p;
  };
  auto peer = [&](unsigned n) {
    const int p = f.Int(n);
    f.Require(IsPeer(p), n, "is no peer id");
    return p;
  };
  auto count = [&](unsigned n) {
    const int c = f.Int(n);
    f.Require(c >= 0 && c <= kPlayers, n, "counts more than the match's places");
    return c;
  };
  auto sentBy = [&](int who) {
    if (f.Ok() && !SpeaksFor(packet.Sender, who)) {
      DropPacket(packet, "the sender does not drive player " + std::to_string(who));
      return false;
    }
    return true;
  };
  auto bad = [&]() {
    if (f.Ok()) return false;
    DropPacket(packet, f.Problem());
    return true;
  };

  switch (opCode) {
    case op::kPosition: {
      const auto v = f.Vector3(1);
      if (bad()) return;
      Zelvo::Notifications<int, engine::Vector3>::Invoke(UsedEvents::OnNetTransformUpdated, packet.Sender, v);
      return;
    }
    case op::kPositionRotation:
    case op::kForcePositionRotation: {
      const int p = player(1);
      const auto position = f.Vector3(2);
      const auto rotation = f.Vector4(3);
      if (bad() || !sentBy(p)) return;
      using Pose = Zelvo::Notifications<int, engine::Vector3, engine::Vector4>;
      if (opCode == op::kPositionRotation)
        Pose::Invoke(UsedEvents::OnNetTransformRotUpdated, p + 1, position, rotation);
      else
        Pose::Invoke(UsedEvents::OnNetForceTransformRotUpdated, p + 1, position, rotation);
      return;
    }
    case op::kPeeAmount: {
      const int p = player(1);
      const float amount = f.Float(2);
      const int drinking = f.Int(3);
      if (bad() || !sentBy(p)) return;
      Zelvo::Notifications<int, float, int>::Invoke(UsedEvents::OnNetPeeUpdated, p + 1, amount, drinking);
      return;
    }
    case op::kPeeState: {
      const int p = player(1);
      const int state = f.Int(2);
      if (bad() || !sentBy(p)) return;
      Zelvo::Notifications<int, bool>::Invoke(UsedEvents::OnNetIsPeeingUpdated, p + 1, state > 0);
      return;
    }
    case op::kFountainState: {
      FontData font;
      font.fontId = f.Int(1);
      font.stateTransitionTimeOffOn = f.Float(2);
      font.stateTransitionTimeOnOff = f.Float(3);
      font.minTimeOn = f.Float(4);
      font.minTimeOff = f.Float(5);
      font.turnOnProbability = f.Float(6);
      font.turnOffProbability = f.Float(7);
      font.isOn = f.Int(8) != 0;
      if (bad()) return;
      Zelvo::Notifications<FontData>::Invoke(UsedEvents::OnNetRefreshFontState, font);
      return;
    }
    case op::kResults: {
      GlorpMapData map;
      std::optional<int>* slots[] = {&map.team1, &map.team2, &map.team3, &map.team4, &map.total};
      for (unsigned n = 1; n <= 5; ++n) {
        *slots[n - 1] = f.Int(n);
        f.Require(**slots[n - 1] >= 0, n, "is negative");
      }
      if (bad()) return;
      Zelvo::Notifications<int, GlorpMapData>::Invoke(UsedEvents::OnNetGlobalResults, packet.Sender, map);
      return;
    }
    case op::kRoster: {
      const int n = count(1);
      PlayerListInfo info;
      for (int i = 0; f.Ok() && i < n; ++i) {
        const int entryPeer = peer(static_cast<unsigned>(2 + 3 * i));
        const int entryPlayer = f.Int(static_cast<unsigned>(3 + 3 * i));
        const int dog = f.Int(static_cast<unsigned>(4 + 3 * i));
        f.Require(entryPlayer >= 0, static_cast<unsigned>(3 + 3 * i), "is negative");
        f.Require(dog >= 0, static_cast<unsigned>(4 + 3 * i), "is no dog id");
        if (!f.Ok()) break;
        info.peerId.push_back(static_cast<std::uint32_t>(entryPeer));
        info.playerId.push_back(static_cast<std::uint32_t>(entryPlayer));
        info.dogId.push_back(static_cast<std::uint32_t>(dog));
      }
      if (bad()) return;
      PlayerListInfo roster;
      for (std::size_t i = 0; i < info.peerId.size(); ++i)
        roster.AddPlayerInfo(info.peerId[i], info.playerId[i], info.dogId[i]);
      Zelvo::Notifications<int, std::vector<int>, PlayerListInfo>::Invoke(
          UsedEvents::OnNetStartGame, _session ? _session->PeerId() : 0,
          _session ? _session->ActivePeers() : std::vector<int>(), roster);
      // A player who leaves early keeps the fourth place's rating change.
      Grant_ELO(GlobalVariables::ELO_FourthPosition);
      return;
    }
    case op::kPlayerLevel: {
      const int p = player(1);
      const int level = f.Int(2);
      if (bad() || !sentBy(p)) return;
      Zelvo::Notifications<int, int>::Invoke(UsedEvents::SendPlayerLevel, p, level);
      return;
    }
    case op::kStartSpots:
    case op::kColours: {
      std::vector<int> values;
      for (unsigned n = 1; n <= 4; ++n) {
        values.push_back(f.Int(n));
        f.Require(values.back() >= 0 && values.back() < kPlayers, n, "is out of 0..3");
      }
      if (bad()) return;
      if (opCode == op::kStartSpots)
        Zelvo::Notifications<std::vector<int>>::Invoke(UsedEvents::SetRandomPlayersStartPosition, values);
      else
        Zelvo::Notifications<std::vector<int>>::Invoke(UsedEvents::SetRandomPlayersColors, values);
      return;
    }
    case op::kClock: {
      const std::int64_t ms = f.Long(1);
      if (bad()) return;
      Zelvo::Notifications<int, std::int64_t>::Invoke(UsedEvents::OnNetClockSync, packet.Sender, ms);
      return;
    }
    case op::kRivals: {
      const int n = count(1);
      struct Rival {
        int peer, driver, seed;
      };
      std::vector<Rival> rivals;
      for (int i = 0; f.Ok() && i < n; ++i) {
        const unsigned at = static_cast<unsigned>(4 * i);
        const int rival = peer(2 + at), driver = peer(3 + at);
        // The two numbers' sum seeds the rival, wrapping as 32-bit integers do.
        // Read in field order, so a missing pair is reported by its first field.
        const std::int64_t first = f.Int(4 + at);
        const std::int64_t sum = first + f.Int(5 + at);
        rivals.push_back({rival, driver, static_cast<int>(static_cast<std::uint32_t>(sum))});
      }
      if (bad()) return;
      for (const Rival& r : rivals) {
        _rivalDrivers[r.peer] = r.driver;
        // Seeded right before the event: every client's listener draws alike.
        engine::Random::InitState(static_cast<std::uint32_t>(r.seed));
        Zelvo::Notifications<int, int, int>::Invoke(UsedEvents::OnNetAIPlayerConnected, r.peer, r.driver, r.seed);
      }
      return;
    }
    case op::kRivalDriver: {
      const int rival = peer(1), driver = peer(2);
      if (bad()) return;
      _rivalDrivers[rival] = driver;
      Zelvo::Notifications<int, int>::Invoke(UsedEvents::OnNetAIPlayerOwnership, rival, driver);
      return;
    }
    case op::kBonestickAppears: {
      const int spawner = f.Int(1);
      if (bad()) return;
      Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, spawner);
      return;
    }
    case op::kBonestickAmount: {
      const int p = player(1);
      const int bonesticks = f.Int(2);
      f.Require(bonesticks >= 0, 2, "is negative");
      if (bad() || !sentBy(p)) return;
      Zelvo::Notifications<int, int>::Invoke(UsedEvents::RefreshPlayerBonestickCount, p, bonesticks);
      return;
    }
    case op::kUsesSkill:
    case op::kClickSkill:
    case op::kUnclickSkill: {
      const int p = player(1);
      const int skill = f.Int(2);
      f.Require(skill >= 0 && skill < kSkillIds, 2, "is no skill id");
      if (bad() || !sentBy(p)) return;
      using Skill = Zelvo::Notifications<int, int>;
      if (opCode == op::kUsesSkill)
        Skill::Invoke(UsedEvents::PlayerUsesSkill, p, skill);
      else if (opCode == op::kClickSkill)
        Skill::Invoke(UsedEvents::PlayerClickSkill, p, skill);
      else
        Skill::Invoke(UsedEvents::PlayerUnclickSkill, p, skill);
      return;
    }
    case op::kGreenBallBounce: {
      DataWhenTrigger contact;
      contact.ballID = f.Int(1);
      contact.position = f.Vector3(2);
      contact.direction = f.Vector3(3);
      contact.destroyBall = f.Int(4) == 1;
      contact.playerID = f.Int(5);
      f.Require(contact.ballID > 0 && IsPlayer(DataWhenTrigger::Thrower(contact.ballID)), 1, "is no ball id");
      f.Require(contact.playerID == -1 || IsPlayer(contact.playerID), 5, "is no player number");
      if (bad()) return;
      // The thrower's device reports every contact; another device only a
      // hit on a dog it drives.
      const bool hit = contact.destroyBall && contact.playerID != -1;
      if (!SpeaksFor(packet.Sender, DataWhenTrigger::Thrower(contact.ballID)) &&
          !(hit && SpeaksFor(packet.Sender, contact.playerID)))
        return DropPacket(packet, "the sender drives neither the ball's thrower nor the dog hit");
      Zelvo::Notifications<DataWhenTrigger>::Invoke(UsedEvents::GreenBallBounce, contact);
      return;
    }
    default:
      return;
  }
}

}  // namespace Net
