#include "framework/services/demo/change_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Zelvo::Demo {
namespace {

TEST(ChangeLines, AFramePrintsOnlyWhatChangedOrHappenedAndAQuietFrameNothing) {
  struct Frame {
    std::string a, b;            // two values
    std::vector<std::string> happened;
    const char* line;            // what it prints; "" for nothing
  };
  const Frame frames[] = {
      {"1", "", {}, "f1 | a 1\n"},                  // a key's first "none" is not news
      {"1", "", {}, ""},                             // nothing changed
      {"2", "", {"bark"}, "f3 | a 2 | bark\n"},      // a change and an event, in the order given
      {"2", "x", {}, "f4 | b x\n"},
      {"2", "", {}, "f5 | b -\n"},                   // back to none
      {"2", "", {"bark", "bark"}, "f6 | bark | bark\n"},  // events print even when the same
  };
  std::ostringstream out;
  ChangeLines lines(out);
  std::string expected;
  int n = 0;
  for (const Frame& f : frames) {
    lines.Value("a", f.a);
    lines.Value("b", f.b);
    for (const std::string& e : f.happened) lines.Event(e);
    lines.EndFrame("f" + std::to_string(++n));
    expected += f.line;
    EXPECT_EQ(out.str(), expected) << "frame " << n;
  }
  EXPECT_EQ(lines.Frames(), 6);
  EXPECT_EQ(lines.Printed(), 5);
  EXPECT_EQ(lines.Changes("a"), 1);
  EXPECT_EQ(lines.Changes("b"), 2);
  EXPECT_EQ(lines.Changes("c"), 0);
  EXPECT_EQ(lines.Summary(), "summary: 6 frames, 5 printed (the rest changed nothing)");
}

}  // namespace
}  // namespace Zelvo::Demo
