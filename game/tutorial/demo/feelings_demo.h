#pragma once
// glorp --care-demo feelings: the feelings tutorial over the feels stage
// on the home yard's dog and the backend in this process: its screens as
// typed, its bubble held at the stop point and tapped, the minigame, the
// feelings reset and "TUTORIAL_COMPLETED" 6; then a run whose bubble goes
// before it is tapped, which ends without a report, and the tutorial
// offered again. Ends with a summary.

#include <ostream>

namespace TutorialDemo {

// 0 done, 1 failed.
int RunFeelingsDemo(std::ostream& out);

}  // namespace TutorialDemo
