/*
 * Sends skill and bonestick packets through the online client, after showing each one to the
 * watcher set for its kind. The senders share one path: watcher first, then the client if there is
 * one, so a test can see packets with no connection at all.
 */
#include "game/match/skills/skill_packets.h"

#include <utility>

#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"

namespace SkillPackets {

namespace {

// Held inside the function, so it exists from the first call on, even one made while other globals
// are still being set up.
Watcher& TheWatcher() {
  static Watcher watcher;
  return watcher;
}

BallWatcher& TheBallWatcher() {
  static BallWatcher watcher;
  return watcher;
}

VictimsWatcher& TheVictimsWatcher() {
  static VictimsWatcher watcher;
  return watcher;
}

// Null when there is no manager or it is of another kind; the senders then stop after the watcher.
Net::GameSparksManager* Online() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

void Watch(int opCode, int player, int value) {
  if (const Watcher& w = TheWatcher()) w({opCode, player, value});
}

}  // namespace

// An empty target list is every other participant.
void SendBonestickAmount(int player, int bonesticks) {
  Watch(OC_BONESTICK_AMOUNT, player, bonesticks);
  if (auto* online = Online()) online->SendBonestickAmount(player, bonesticks, {});
}

void SendPlayerUsesSkill(int playerID, int skillID) {
  Watch(OC_USES_SKILL, playerID, skillID);
  if (auto* online = Online()) online->SendPlayerUsesSkill(playerID, skillID, {});
}

void SendPlayerClickSkill(int playerID, int skillID) {
  Watch(OC_CLICK_SKILL, playerID, skillID);
  if (auto* online = Online()) online->SendPlayerClickSkill(playerID, skillID, {});
}

void SendPlayerUnclickSkill(int playerID, int skillID) {
  Watch(OC_UNCLICK_SKILL, playerID, skillID);
  if (auto* online = Online()) online->SendPlayerUnclickSkill(playerID, skillID, {});
}

void SendGreenBallBounce(const Net::DataWhenTrigger& c) {
  if (const BallWatcher& w = TheBallWatcher()) w(c);
  if (auto* online = Online()) online->SendGreenBallBounce(c.ballID, c.position, c.direction, c.destroyBall, c.playerID, {});
}

void SendSkillVictims(const Net::SkillVictims& choice) {
  if (const VictimsWatcher& w = TheVictimsWatcher()) w(choice);
  if (auto* online = Online()) online->SendSkillVictims(choice, {});
}

// Replaces the watcher before; an empty one turns the test in Watch false, so packets go out
// unwatched.
void SetWatcher(Watcher watcher) { TheWatcher() = std::move(watcher); }
void SetBallWatcher(BallWatcher watcher) { TheBallWatcher() = std::move(watcher); }
void SetVictimsWatcher(VictimsWatcher watcher) { TheVictimsWatcher() = std::move(watcher); }

}  // namespace SkillPackets
