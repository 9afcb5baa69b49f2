#pragma once
// A short run of the backend client against the backend embedded in this
// process: device sign-in, the server time, the account read into the saved
// record, and a printout of it. Its files live under the application-data
// folder, so a second run signs in to the same account.

#include <ostream>

#include "game/foundation/dog_list.h"

namespace Net {

// The catalogue's size when no catalogue is loaded: one dog per dog card.
DogList PlainCatalogue();

// Returns 0 once the account was read, 1 when the backend could not start
// or did not answer.
int RunAccountDemo(std::ostream& out);

}  // namespace Net
