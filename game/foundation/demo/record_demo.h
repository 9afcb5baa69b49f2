#pragma once
// Demonstration of the player record: loads it as start-up does (or makes
// a new one on an installation's first run, which the data service saves),
// and prints its stored text and the XML inside. A kept record is only
// printed, never written again. Run twice, the second run finds the record
// the first one stored in the preference store file.

#include <ostream>

namespace Data {

// Returns the exit code: 0, or 1 when a new record could not be saved
// (said on err).
int PrintRecordDemo(std::ostream& out, std::ostream& err);

}  // namespace Data
