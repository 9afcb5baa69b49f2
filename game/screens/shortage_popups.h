#pragma once
// The two pop-ups between a purchase and a too small balance. The bones
// shortage offers the missing bones for coins at the remote rate and tells
// its caller whether the backend sold them, so that the caller can try
// again; when the coins do not cover them it hands over to the coins
// shortage, which leads to the shop. Balances come only from the backend's
// answers: a sold exchange reads the account before the caller hears of it,
// and a refused one is shown on the pop-up.

#include <string>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "framework/core/callback.h"
#include "game/foundation/panel_fade.h"

class HUD_MainMenu;

class HUD_NotEnoughBones : public engine::Component {
 public:
  engine::Ref<engine::Text> description, coinsText;
  // Empty unless the backend refused the last exchange.
  engine::Ref<engine::Text> refusalText;
  engine::Ref<engine::Button> buyButton;
  engine::Ref<PanelFade> notEnoughMoneyPanel;
  engine::Ref<PanelFade> _panel;  // this pop-up's own

  // Coins for that many bones: the smallest whole number not below rate x bones.
  static int CoinsFor(int bones);

  void SetConversionInfo(int bones, Zelvo::Callback<bool> callback);
  void Buy();
  void Cancel();
  void WastedCoins(bool result);

  int BonesToBuy() const { return _bonesToBuy; }
  int CoinsToWaste() const { return _coinsToWaste; }
  bool Converting() const { return _converting; }

 private:
  // Tells the caller once, then forgets it.
  void Answer(bool bought);

  int _bonesToBuy = 0;
  int _coinsToWaste = 0;
  bool _converting = false;
  Zelvo::Callback<bool> _callback;
};

class HUD_NotEnoughMoney : public engine::Component {
 public:
  engine::Ref<HUD_MainMenu> mainMenu;
  engine::Ref<PanelFade> _panel;  // this pop-up's own

  void SetCallback(Zelvo::Callback<bool> callback) { _callback = std::move(callback); }
  // Leads to the shop. It buys nothing, so its caller hears false: the
  // shortage is still there until a purchase in the shop ends it.
  void Buy();
  void Cancel();

 private:
  Zelvo::Callback<bool> _callback;
};

// The two pop-ups on the home canvas, hidden; the game, the demonstration
// and the tests build them here.
struct ShortagePopups {
  HUD_NotEnoughBones* bones = nullptr;
  HUD_NotEnoughMoney* money = nullptr;
};
ShortagePopups BuildShortagePopups(engine::GameObject* canvas, HUD_MainMenu* mainMenu, const PanelMaker& panels);
