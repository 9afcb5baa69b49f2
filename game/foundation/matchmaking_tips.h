#pragma once
// A rotating tip on the screens where the player waits. Each tip shows for
// refreshTipTime seconds; the record remembers the last one, so the next
// screen goes on with the tip after it.

#include <string>
#include <vector>

#include "engine/objects/component.h"

class Matchmaking_Tips : public engine::Component {
 public:
  std::vector<std::string> text_ID;
  float refreshTipTime = 5;

  // Replaces text_ID with "LOADING_TIP_000" up to tipsToPopulate - 1 (an
  // authoring aid).
  void PopulateTipsArray(int tipsToPopulate);

  int TipCounter() const { return tipCounter_; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void ShowTip();
  void StoreCounter() const;

  float timeCounter_ = 0;
  int tipCounter_ = -1;
};
