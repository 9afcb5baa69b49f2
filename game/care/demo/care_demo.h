#pragma once
// glorp --care-demo KIND: one care activity on the home yard, by script,
// on the backend in this process: "wash" (soap, shower and brush phases,
// the bubbles made and cleared, the strokes judged), "exercise" (three
// throws with their forces, collisions and scores) or a feels minigame
// (feels_demo.h; "feelings", the tutorial, is run from the tutorial layer).
// It prints each phase with its time, the popups and grants, the backend's
// requests and answers in order, and a short summary.

#include <ostream>
#include <string_view>
#include <vector>

namespace CareDemo {

// The kinds, in the order the usage lists them.
std::vector<std::string_view> CareDemoKinds();

// 0 done, 1 failed or an unknown kind (the printout says what).
int RunCareDemo(std::string_view kind, std::ostream& out);

}  // namespace CareDemo
