/*
 * Turns equal texts into one address by keeping a single copy of each in a locked set whose nodes
 * never move.
 */
#include "engine/objects/delegate.h"

#include <mutex>
#include <set>
#include <string>

namespace engine {

const void* InternName(std::string_view name) {
  static std::mutex mutex;
  static auto* names = new std::set<std::string, std::less<>>();  // lives to process exit
  std::lock_guard lock(mutex);
  auto it = names->find(name);
  if (it == names->end()) it = names->emplace(name).first;
  return &*it;
}

}  // namespace engine
