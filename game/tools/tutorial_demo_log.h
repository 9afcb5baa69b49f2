#pragma once
// glorp --tutorial-demo <kind> as the program runs it. The tutorial demo
// lives below the tools, so its remote log is composed here, through the
// demo's hooks: in a build with the developer tools the run's log goes to a
// loopback collector started for it, and after the run each request the
// collector got is printed with its entries read back, checked to hold no
// rival's name and no sign-in id. A build without the developer tools plays
// the demonstration alone and prints just what it always did: it has no
// logger and no collector, and sends nothing.

#include <ostream>
#include <string_view>

namespace Tools {

// As TutorialDemo::RunTutorialDemo; 1 too when the remote log of a debug
// build failed its checks.
int RunTutorialDemo(std::string_view kind, std::ostream& out);

}  // namespace Tools
