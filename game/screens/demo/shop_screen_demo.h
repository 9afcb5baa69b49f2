#pragma once
// glorp --shop-screen-demo: the home screen's shop, on a backend in this
// process of its own (a temporary folder, removed after). The shop opens
// and lists the backend's goods in their order with the store's prices and
// reveals its offers by its schedule; a bone pack is bought with coins, a
// coin pack with real money through the store stand-in, the dog card offer
// of the rotation; then a purchase refused at the offer's cap and one
// refused for coins. Every step prints what a person would see, what was
// sent and answered and the balances the backend holds; a summary ends it.

#include <ostream>

namespace ShopScreenDemo {

// 0 when every step went as the backend decided; 1 when one did not.
int RunShopScreenDemo(std::ostream& out);

}  // namespace ShopScreenDemo
