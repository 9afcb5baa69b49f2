#pragma once
// glorp --upgrade-demo: upgrades and the shop on the home screen, on a
// backend in this process of its own (a temporary folder, removed after).
// A player past the match tutorials finds the shop and shelter tabs locked;
// the gift-and-upgrade tutorial is walked as a person would (its screens,
// the victories, the gift, the top-up, "4/5", the upgrade, "5/5") and the
// next home load finds the tabs open. Then the shelter's upgrade rows, a
// skill's pop-up, a dog upgrade whose bones shortage is converted first and
// a skill upgrade with the upgrade-done panel's counts, an upgrade refused
// for bones, a skill at its top level showing "MAX"; the shop's goods in
// order, a bone pack for coins, a coin pack for real money, the dog card
// offer bought and then sold out; and last, forged upgrade, card and top-up
// amounts sent as a forged client would, each refused. Every step prints
// what a person sees, what was sent and answered and the balances the
// backend holds, and a summary ends it. The clocks are fixed and nothing
// random or unseeded is printed, so runs print alike.

#include <ostream>

namespace UpgradeDemo {

// 0 when every step went as the backend decided; 1 when one did not.
int RunUpgradeDemo(std::ostream& out);

}  // namespace UpgradeDemo
