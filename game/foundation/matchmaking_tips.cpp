/*
 * Shows one tip at a time on the label of its own object and moves on as frame time adds up. Awake
 * resumes after the tip noted in the player record, and Update advances the counter and writes it
 * back, so the position outlives the screen. Without a data service it starts at the first tip and
 * notes nothing.
 */
#include "game/foundation/matchmaking_tips.h"

#include <cstdio>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"

void Matchmaking_Tips::PopulateTipsArray(int tipsToPopulate) {
  text_ID.clear();
  for (int i = 0; i < tipsToPopulate; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "LOADING_TIP_%03d", i);
    text_ID.emplace_back(id);
  }
}

void Matchmaking_Tips::Awake() {
  const int count = static_cast<int>(text_ID.size());
  const int last = Comp::MainGame::dataManager ? Comp::MainGame::dataManager->GameData().LastTipSeen : -1;
  // From -1 (before the first tip) or any damaged value, start over at 0.
  tipCounter_ = last + 1 >= 0 && last + 1 < count ? last + 1 : 0;
  ShowTip();
  StoreCounter();
}

void Matchmaking_Tips::Update() {
  timeCounter_ += engine::Time::DeltaTime();
  if (timeCounter_ < refreshTipTime) return;
  // Subtracting keeps the remainder: 5.2 seconds against 5 leaves 0.2 for the next tip.
  timeCounter_ -= refreshTipTime;
  ++tipCounter_;
  if (tipCounter_ < static_cast<int>(text_ID.size()))
    ShowTip();
  else
    tipCounter_ = -1;
  StoreCounter();
}

void Matchmaking_Tips::ShowTip() {
  if (tipCounter_ < 0 || tipCounter_ >= static_cast<int>(text_ID.size())) return;
  auto* label = gameObject()->GetComponent<engine::Text>();
  if (!label) {
    engine::Log::Warning(gameObject()->Name() + " Text not found!");
    return;
  }
  const std::string& id = text_ID[static_cast<std::size_t>(tipCounter_)];
  auto* i18n = Comp::MainGame::i18nManager;
  label->text = i18n ? i18n->GetMessage(id, id) : id;
}

void Matchmaking_Tips::StoreCounter() const {
  // Not saved here: it reaches storage with the next save.
  if (Comp::MainGame::dataManager) Comp::MainGame::dataManager->GameData().LastTipSeen = tipCounter_;
}
