#pragma once
// glorp --shop-screen-demo: the home screen's shop, on a backend in this
// process of its own (a temporary folder, removed after). The shop opens
// and lists the backend's goods in their order with the store's prices and
// reveals its offers by its schedule; a bone pack is bought with coins, a
// coin pack with real money through the store stand-in, the dog card offer
// of the rotation; then a purchase refused at the offer's cap and one
// refused for coins. Every step prints what a person would see, what was
// sent and answered and the balances the backend holds; a summary ends it.
//
// Its steps are ShopSteps, for other demonstrations on an open home scene.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "game/screens/demo/home_demo.h"

class ShopController;
class HUD_Shop_CardConfirmationPanel;
namespace CareDemo {
class TracedTransport;
}

namespace ShopScreenDemo {

// The shop's steps on the open home scene of a run whose transport is
// traced; each prints to the run's output what a person would see, and is
// false (the run failed, saying why) when the backend did not decide as it
// should. The balances are checked against those before each step.
class ShopSteps {
 public:
  ShopSteps(HomeDemo::Run& run, std::shared_ptr<CareDemo::TracedTransport> transport)
      : run_(run), transport_(std::move(transport)) {}

  // The shop tab: the goods listed in their order and revealed by the schedule.
  bool Open();
  // BONES_PACK_1 for coins, through its pop-up.
  bool BonePack();
  // COINS_PACK_1 for real money, a cancelled try first.
  bool CoinPack();
  // The rotation's dog card offer bought.
  bool CardOffer();
  // The offer at its cap: refused on the screen, then by the backend.
  bool AtTheCap();
  // BONES_PACK_3, which the coins do not cover: refused.
  bool ShortOfCoins();
  // The backend's balances, read again, and what the counters count to.
  void Balances(const std::string& after);

  ShopController* Shop();
  // Whether every refusal left the balances as they were.
  bool RefusalsHeld() const { return refusals_; }

 private:
  std::ostream& Out() { return *run_.out; }
  engine::GameObject* Root() { return run_.home.root; }
  HUD_Shop_CardConfirmationPanel* Panel();
  bool Fail(const std::string& what);
  bool Tap(std::string_view path, std::string_view what);
  int Cards(const std::string& name);
  std::string DogCard();
  void PrintRefusal();
  void PrintShop();
  void PrintPanel();
  std::string PackPath(std::string_view itemID);

  HomeDemo::Run& run_;
  std::shared_ptr<CareDemo::TracedTransport> transport_;
  bool refusals_ = false;
};

// 0 when every step went as the backend decided; 1 when one did not.
int RunShopScreenDemo(std::ostream& out);

}  // namespace ShopScreenDemo
