#pragma once
// glorp --tutorial-demo <kind>: a match tutorial's scene played by script at
// a fixed frame time on a backend of its own in this process, printing step
// by step what a person sees (the screens and their texts, the fountain's
// phases, the clock and the countdown, the results in their tutorial form,
// the end screen) and what was sent to the backend and answered, then a
// summary. Seeded and clocked by frames: two runs print the same.

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace TutorialDemo {

// What a layer above adds to a run (the tools' remote log of debug builds),
// each called in the run's own world and data folder. Without them a run
// prints exactly what it always does.
struct Hooks {
  // Once the run's data folder is entered, before its backend opens.
  std::function<void(std::ostream& out)> start;
  // After the end screen (or the step that failed), before the summary;
  // rivals are the other players' names the run showed. False fails the run.
  std::function<bool(std::ostream& out, const std::vector<std::string>& rivals)> end;
};

struct Kind {
  std::string_view name;
  std::string_view about;
  int (*run)(std::ostream& out, const Hooks& hooks);
};

// The kinds --tutorial-demo plays, in the order the help lists them.
const std::vector<Kind>& Kinds();

// 0 done, 1 failed, 2 no such kind (the kinds are printed).
int RunTutorialDemo(std::string_view kind, std::ostream& out, const Hooks& hooks = {});

// The gameplay tutorial.
int RunGameplayDemo(std::ostream& out, const Hooks& hooks = {});
// The skills tutorial.
int RunSkillsDemo(std::ostream& out, const Hooks& hooks = {});

// The same scripts on the tutorial scene the game itself loaded (the home
// screen's play button), on the game's own services: true once played to
// the end screen and home loaded again.
bool PlayLoadedGameplay(std::ostream& out);
bool PlayLoadedSkills(std::ostream& out);

}  // namespace TutorialDemo
