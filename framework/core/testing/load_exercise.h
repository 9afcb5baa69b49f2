#pragma once
// One pass of the codec over arbitrary text, shared by the fuzz target and
// the test that replays its corpus: Load either fails with
// SerializationError or gives a record whose stored text reads back to
// the same stored text.

#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/core/string_helper.h"
#include "framework/core/testing/sample_records.h"

namespace Zelvo::Samples {

// Returns whether the text loaded; aborts when a loaded record does not
// survive a second trip.
inline bool ExerciseLoad(std::string_view text) {
  RecordSample record;
  try {
    record = StringHelper::Load<RecordSample>(text);
  } catch (const SerializationError&) {
    return false;
  }
  std::string stored = StringHelper::Save(record);
  if (StringHelper::Save(StringHelper::Load<RecordSample>(stored)) != stored) std::abort();
  return true;
}

}  // namespace Zelvo::Samples
