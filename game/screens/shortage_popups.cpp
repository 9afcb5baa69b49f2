/*
 * Runs the two shortage pop-ups and builds their widgets. SetConversionInfo has to come first: it
 * stores the amount, the price and the caller's callback that Buy, WastedCoins and Cancel work on.
 * Buy goes either to the coins pop-up or to the backend, whose answer arrives in WastedCoins, and
 * _converting spans that wait. A callback is taken out of its field before it is called, so one
 * request gets at most one answer.
 */
#include "game/screens/shortage_popups.h"

#include <cmath>
#include <limits>

#include "engine/app/log.h"
#include "engine/ui/tree.h"
#include "framework/core/number_format.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/screen_texts.h"

namespace {

namespace tree = engine::tree;
using ScreenTexts::Text;

Data::GameData* Record() {
  // Null while there is no data manager, so callers have to check before they read a balance.
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

}  // namespace

int HUD_NotEnoughBones::CoinsFor(int bones) {
  if (bones <= 0) return 0;
  // Rounding up makes a fraction cost a whole coin: at a rate of 0.25, 10 bones come to 2.5 and
  // cost 3 coins.
  const double coins = std::ceil(static_cast<double>(Remote::conversionRate_CoinsToBones * static_cast<float>(bones)));
  // The comparison is made in double before the cast, because converting a double outside the
  // range of int is undefined behaviour.
  return coins >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(coins);
}

// Also wipes what an earlier request left on the pop-up: the waiting state, the refusal text and
// the disabled button.
void HUD_NotEnoughBones::SetConversionInfo(int bones, Zelvo::Callback<bool> callback) {
  _bonesToBuy = bones;
  _coinsToWaste = CoinsFor(bones);
  _callback = std::move(callback);
  _converting = false;
  const Data::GameData* record = Record();
  // Without a record the balance counts as zero, so a positive price shows in red.
  const long long coins = record ? record->HardCurrency : 0;
  if (engine::Text* t = coinsText.Get()) {
    t->text = Zelvo::NumberFormat::ToString(_coinsToWaste);
    t->color = coins < _coinsToWaste ? ScreenTexts::kRed : ScreenTexts::kWhite;
  }
  ScreenTexts::Set(refusalText, "");
  if (engine::Button* b = buyButton.Get()) b->interactable = true;
}

void HUD_NotEnoughBones::Answer(bool bought) {
  // The field is emptied before the call, because the callback may start a new request through
  // SetConversionInfo; clearing it afterwards would wipe that new callback.
  Zelvo::Callback<bool> callback = std::move(_callback);
  _callback = {};
  if (callback) callback(bought);
}

void HUD_NotEnoughBones::Buy() {
  if (_converting) return;
  const Data::GameData* record = Record();
  // The balance is read again here, since it may have changed after SetConversionInfo coloured the
  // price. A missing record is treated like a shortage.
  if (!record || record->HardCurrency < _coinsToWaste) {
    Answer(false);
    ScreenTexts::FadeOut(_panel);
    ScreenTexts::Show(notEnoughMoneyPanel);
    return;
  }
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("HUD_NotEnoughBones: no backend client to buy the bones from");
    // Takes the same path as a refusal: the pop-up stays up and the callback is kept.
    WastedCoins(false);
    return;
  }
  // Set before the request goes out, so that an answer arriving during the call can clear it; set
  // afterwards, it would stay true and block both buttons.
  _converting = true;
  if (engine::Button* b = buyButton.Get()) b->interactable = false;
  online->ConvertSoftcoinsToHardcoins(_bonesToBuy, _coinsToWaste,
                                      Zelvo::Callback<bool>(this, [this](bool ok) { WastedCoins(ok); }));
}

// A refusal leaves _callback in place, so the player can press Buy again or cancel, and the caller
// still hears one final answer.
void HUD_NotEnoughBones::WastedCoins(bool result) {
  _converting = false;
  if (!result) {
    // The backend kept the balances: the pop-up stays up and says so; its
    // cancel tells the caller.
    engine::Log::Warning("Error converting money from hard to soft");
    ScreenTexts::Set(refusalText, Text("SHORTAGE_REFUSED", "The exchange was refused: your bones and coins stay as they were."));
    if (engine::Button* b = buyButton.Get()) b->interactable = true;
    return;
  }
  // The bones are the backend's: the account is read before the caller tries again.
  Net::GameSparksManager* online = MatchOnline::Manager();
  ScreenTexts::FadeOut(_panel);
  if (!online) return Answer(true);
  // The result of the refresh is ignored: the exchange itself went through, so the caller hears
  // true either way.
  online->RefreshPlayerData(Zelvo::Callback<bool>(this, [this](bool) { Answer(true); }));
}

void HUD_NotEnoughBones::Cancel() {
  // An exchange under way cannot be cancelled: the caller would hear false for bones the backend
  // may still sell.
  if (_converting) return;
  Answer(false);
  ScreenTexts::FadeOut(_panel);
}

void HUD_NotEnoughMoney::Buy() {
  // Taken out before the call for the same reason as in HUD_NotEnoughBones::Answer.
  Zelvo::Callback<bool> callback = std::move(_callback);
  _callback = {};
  if (callback) callback(false);
  ScreenTexts::FadeOut(_panel);
  HUD_MainMenu* menu = mainMenu.Get();
  if (!menu) return;
  if (ScreenTexts::Shown(menu->shopPanel))
    engine::Log::Info("HUD_NotEnoughMoney: back to the shop's offers");
  else
    menu->NavigationOnClickShop();
}

void HUD_NotEnoughMoney::Cancel() {
  Zelvo::Callback<bool> callback = std::move(_callback);
  _callback = {};
  if (callback) callback(false);
  ScreenTexts::FadeOut(_panel);
}

ShortagePopups BuildShortagePopups(engine::GameObject* canvas, HUD_MainMenu* mainMenu, const PanelMaker& panels) {
  ShortagePopups made;
  engine::GameObject* money = tree::Panel(canvas, "NotEnoughMoney");
  PanelFade* moneyPanel = panels(money);
  made.money = money->AddComponent<HUD_NotEnoughMoney>();
  made.money->_panel = moneyPanel;
  made.money->mainMenu = mainMenu;
  tree::Label(money, "Description", Text("SHORTAGE_COINS", "You need more coins. Get them in the shop."));
  HUD_NotEnoughMoney* m = made.money;
  tree::ButtonOn(money, "Buy", Text("SHORTAGE_TO_SHOP", "Go to the shop"))
      ->onClick.AddListener(m, "Buy", [m] { m->Buy(); });
  tree::ButtonOn(money, "Cancel", Text("SHORTAGE_CANCEL", "Not now"))
      ->onClick.AddListener(m, "Cancel", [m] { m->Cancel(); });

  engine::GameObject* bones = tree::Panel(canvas, "NotEnoughBones");
  PanelFade* bonesPanel = panels(bones);
  HUD_NotEnoughBones* b = made.bones = bones->AddComponent<HUD_NotEnoughBones>();
  b->_panel = bonesPanel;
  // The bones pop-up opens this panel when the coins fall short, which is why the coins pop-up is
  // built first.
  b->notEnoughMoneyPanel = moneyPanel;
  b->description = tree::Label(bones, "Description", Text("SHORTAGE_BONES", "You need more bones. Buy the missing bones with coins?"));
  b->coinsText = tree::Label(bones, "Coins", "");
  b->refusalText = tree::Label(bones, "Refusal", "");
  engine::Button* buy = tree::ButtonOn(bones, "Buy", Text("SHORTAGE_BUY", "Buy"));
  buy->onClick.AddListener(b, "Buy", [b] { b->Buy(); });
  b->buyButton = buy;
  tree::ButtonOn(bones, "Cancel", Text("SHORTAGE_CANCEL", "Not now"))
      ->onClick.AddListener(b, "Cancel", [b] { b->Cancel(); });
  money->SetActive(false);
  bones->SetActive(false);
  return made;
}
