/*
 * Records requests and answers them first in, first out, when the test says so.
 */
#include "platform/testing/scripted_transport.h"

#include <utility>

namespace platform {

void ScriptedTransport::Send(std::string request, ReplyCallback onReply) {
  sent.push_back(request);
  pending.push_back({std::move(request), std::move(onReply)});
}

bool ScriptedTransport::Reply(std::string reply) {
  if (pending.empty()) return false;
  // Taken out before the callback runs, which may itself call Send and grow the list.
  Pending first = std::move(pending.front());
  pending.erase(pending.begin());
  first.onReply(std::move(reply));
  return true;
}

}  // namespace platform
