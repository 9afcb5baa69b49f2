#pragma once
// The check GoogleTest runs around every test of a program: each layer's
// probes put a piece of process-wide state in words (listeners, services,
// sinks, objects), and a test must leave the words as it found them. Each
// layer's testing/state_probes.cpp adds its own probes; cmake/Area.cmake
// builds those files into the test programs of that layer and those above.
//
// Each test runs in a fresh world of its own, made current before it starts;
// after it the world is destroyed with whatever the test left in it (their
// hooks run), and the one current before is current again, before the
// probes read. The application's data and asset folders, which a test points
// at its own temporary ones, are put back the same way.

#include <functional>
#include <string>
#include <vector>

namespace engine::testing {

// A program that passes whole in one process (GLORP_RUN_WHOLE in
// cmake/Area.cmake, which defines GLORP_STATE_CHECK_WHOLE for it) fails a
// test on every probe; the others only note what is still left of the state
// the tests have not all put back yet (bus listeners, MainGame's fields,
// the games-services sign-in).
#ifdef GLORP_STATE_CHECK_WHOLE
inline constexpr bool kStrictProgram = true;
#else
inline constexpr bool kStrictProgram = false;
#endif

struct StateProbe {
  std::string name;                  // what is described ("the log sink")
  std::function<std::string()> read;  // the state in words
  // False while tests still leave this state behind: a change is written
  // to standard error, naming the test, and fails nothing.
  bool fails = true;
};

// Adds probes to the check, which is installed with the first. A probe that
// reads otherwise after a test than before it fails the test (or, not yet
// failing, is noted), naming the state, the test and both readings. Returns true, for a namespace-scope
// registration.
bool AddStateProbes(std::vector<StateProbe> probes);

}  // namespace engine::testing
