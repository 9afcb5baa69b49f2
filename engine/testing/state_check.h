#pragma once
// The check GoogleTest runs around every test of a program: each layer's
// probes put a piece of process-wide state in words (listeners, services,
// sinks, objects), and a test must leave the words as it found them. Each
// layer's testing/state_probes.cpp adds its own probes; cmake/Area.cmake
// builds those files into the test programs of that layer and those above.
//
// The objects a test made in the current world and left there are destroyed
// after it (their hooks run) before the probes read.

#include <functional>
#include <string>
#include <vector>

namespace engine::testing {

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
