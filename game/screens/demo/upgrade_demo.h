#pragma once
// glorp --upgrade-demo: dog and skill upgrades on the home screen, on a
// backend in this process of its own (a temporary folder, removed after).
// The shelter's upgrade rows, a dog upgrade and a skill upgrade granted by
// the backend with their done panels, an upgrade the backend refuses for
// bones (said on the panel, no jingle) and the bones shortage pop-up, then a
// skill at its top level showing "MAX". Every step prints what a person sees
// and the balances the backend holds, and a summary ends it. The clocks are
// fixed and nothing random or unseeded is printed, so runs print alike.

#include <ostream>

namespace UpgradeDemo {

// 0 when every step went as the backend decided; 1 when one did not.
int RunUpgradeDemo(std::ostream& out);

}  // namespace UpgradeDemo
