#pragma once
// Demonstration of the player record: loads it as start-up does (or makes
// a new one on an installation's first run), saves it, and prints its
// stored text and the XML inside. Run twice, the second run finds the
// record the first one stored in the preference store file.

#include <ostream>

namespace Data {

void PrintRecordDemo(std::ostream& out);

}  // namespace Data
