#pragma once
// What the fuzz targets share: a temporary folder of the run's own and the
// record form of the targets whose input is a run of messages. It lies in
// the lowest area that the targets' areas may all include.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include <stdlib.h>  // mkdtemp

namespace fuzz {

// Made on the first call, removed when the process exits.
inline const std::string& TemporaryFolder() {
  static const std::string folder = [] {
    std::string f = (std::filesystem::temp_directory_path() / "glorp-fuzz-XXXXXX").string();
    if (!mkdtemp(f.data())) std::abort();
    return f;
  }();
  static const bool removed = [] {
    return std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TemporaryFolder(), ec);
    }) == 0;
  }();
  (void)removed;
  return folder;
}

// Calls each(control, bytes) for every record of the input: u8 control,
// u16 length (little-endian), that many bytes (fewer when the input ends
// first); a tail shorter than a record's head is left out.
template <class Each>
void ForEachRecord(std::span<const std::uint8_t> in, Each&& each) {
  while (in.size() >= 3) {
    const std::uint8_t control = in[0];
    const std::size_t length = std::min<std::size_t>(in[1] | (in[2] << 8), in.size() - 3);
    const auto bytes = in.subspan(3, length);
    in = in.subspan(3 + length);
    each(control, bytes);
  }
}

}  // namespace fuzz
