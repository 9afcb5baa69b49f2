#pragma once
// The real-time packets about skills and bonestick counts, in one place:
// a use (op 600), the aim started and stopped (601, 602), the victims a
// user's device chose (603), a dog's count (505) and a green ball's contact
// (701). They go to every other participant through the online client's
// real-time session, which drops them outside a match; a watcher (tests,
// tools) sees each one as it is sent.

#include <functional>

#include "game/online/match_records.h"
#include "wire/rt_ops.h"

namespace SkillPackets {

inline constexpr int OC_BONESTICK_AMOUNT = wire::op::kBonestickAmount;
inline constexpr int OC_USES_SKILL = wire::op::kUsesSkill;
inline constexpr int OC_CLICK_SKILL = wire::op::kClickSkill;
inline constexpr int OC_UNCLICK_SKILL = wire::op::kUnclickSkill;
inline constexpr int OC_SKILL_VICTIMS = wire::op::kSkillVictims;
inline constexpr int OC_GREEN_BALL_BOUNCE = wire::op::kGreenBallBounce;

struct Packet {
  int opCode = 0;
  int player = 0;
  int value = 0;  // the skill id, or the bonestick count for op 505
  bool operator==(const Packet&) const = default;
};

void SendBonestickAmount(int player, int bonesticks);
void SendPlayerUsesSkill(int playerID, int skillID);
void SendPlayerClickSkill(int playerID, int skillID);
void SendPlayerUnclickSkill(int playerID, int skillID);
void SendGreenBallBounce(const Net::DataWhenTrigger& contact);
void SendSkillVictims(const Net::SkillVictims& choice);

using Watcher = std::function<void(const Packet&)>;
// One watcher at a time; an empty one stops watching.
void SetWatcher(Watcher watcher);
// The same for the green ball's contacts.
using BallWatcher = std::function<void(const Net::DataWhenTrigger&)>;
void SetBallWatcher(BallWatcher watcher);
// And for the victims chosen.
using VictimsWatcher = std::function<void(const Net::SkillVictims&)>;
void SetVictimsWatcher(VictimsWatcher watcher);

}  // namespace SkillPackets
