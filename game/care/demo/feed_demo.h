#pragma once
// glorp --feed-demo [food|water]: the home yard with an adopted dog on the
// backend in this process; the activity started as the care button starts
// it, the bowl dragged by the shipped touch script (a release too early,
// then a drag held outside the dog's circle), the dog's walk and animator
// states, the meal or drink, the popup and its grant, the backend's
// requests and answers in order, then a forged care grant over the cap and
// its refusal. Prints each step and a short summary.

#include <ostream>
#include <string_view>

namespace CareDemo {

// The shipped drags: "TouchScripts/feed_food.txt" and "TouchScripts/feed_water.txt".
inline constexpr const char* kFeedScripts = "TouchScripts/feed_";

// kind: "food" or "water". 0 done, 1 failed (the printout says what).
int RunFeedDemo(std::string_view kind, std::ostream& out);

}  // namespace CareDemo
