#pragma once
// A match played by the backend client alone, for trying online play before
// the match itself exists: device sign-in, matchmaking, the relay session,
// the ready (op 202), poses of the dogs this client drives ten times a
// second, and after a few clock packets a made-up count (op 201) with every
// clock packet until the results (op 200), which the relay gives once its
// match has ended. Every step is printed, one line each, so runs of two
// processes can be compared.

#include <atomic>
#include <optional>
#include <ostream>

#include "game/online/network_backend.h"

namespace Net {

struct MatchDemoOptions {
  std::optional<ServerAddress> server;  // none: the backend embedded in this process
  int dog = -1;                         // -1: the record's selected dog
  int countsAfterClocks = 5;            // the count from this clock packet on; 0: never
  bool forge = false;                   // also send poses for another human's dog
  bool untilHandover = false;           // done once a rival is handed to this client
  double timeoutSeconds = 60;
  const std::atomic<bool>* stop = nullptr;
};

// 0 when the results came (or, with untilHandover, a rival was handed over);
// 1 when the backend could not start, the session ended or the time ran out.
int RunMatchDemo(const MatchDemoOptions& options, std::ostream& out);

}  // namespace Net
