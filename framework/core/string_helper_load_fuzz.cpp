// libFuzzer target: StringHelper::Load must fail cleanly or round-trip,
// whatever text it gets.

#include <cstddef>
#include <cstdint>

#include "framework/core/testing/load_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Zelvo::Samples::ExerciseLoad({reinterpret_cast<const char*>(data), size});
  return 0;
}
