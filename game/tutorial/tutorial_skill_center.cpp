/*
 * Decides whom the tutorial's skills can act on. Start waits three frames and fills the tables
 * with the player alone; Initialization, called once the rivals are active, fills them with the
 * participants. The _everyone flag keeps a late PlayerOnly from undoing that.
 */
#include "game/tutorial/tutorial_skill_center.h"

#include "engine/app/log.h"
#include "game/match/roster/net_player_controller.h"

void Tutorial_SkillCenter::Start() {
  ReadyEffects();
  StartRoutine(PlayerOnly());
}

engine::Routine Tutorial_SkillCenter::PlayerOnly() {
  for (int frame = 0; frame < 3; ++frame) co_await engine::NextFrame{};
  // Everyone was let in while the dogs settled: that table stays.
  if (_everyone) co_return;
  NetPlayerController* player = playerListArray.empty() ? nullptr : playerListArray.front().Get();
  if (!player) engine::Log::Error("Tutorial_SkillCenter: no player among the participants; no skill has anyone to act on");
  FillTables({player});
}

void Tutorial_SkillCenter::Initialization() {
  _everyone = true;
  NetPlayerController* first = playerListArray.empty() ? nullptr : playerListArray.front().Get();
  if (!first) {
    engine::Log::Error("Tutorial_SkillCenter: no player among the participants; the tables stay as they are");
    return;
  }
  // Slots go by player number and start out holding the first participant: with four numbered 0,
  // 1, 3 and 3, slot 2 keeps the first.
  std::vector<NetPlayerController*> byNumber(playerListArray.size(), first);
  for (std::size_t i = 0; i < byNumber.size(); ++i)
    for (const auto& ref : playerListArray)
      if (NetPlayerController* p = ref.Get(); p && p->PlayerNumber() == static_cast<int>(i)) {
        byNumber[i] = p;
        break;
      }
  FillTables(byNumber);
}
