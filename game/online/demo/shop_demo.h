#pragma once
// A walk through the shop against the backend embedded in this process: the
// goods listed, the shelter and shop rotation stepped across server times,
// a shelter dog adopted with bones, a coin pack bought with real money through
// the store (and its receipt replayed), a dog and a card upgraded, and the
// balances after each step. It runs on a fresh folder of its own, on a
// server clock it sets, and removes the folder when done.

#include <ostream>

namespace Net {

// 0 when every step went as the backend decided; 1 when the backend could not
// start or a step did not answer.
int RunShopDemo(std::ostream& out);

}  // namespace Net
