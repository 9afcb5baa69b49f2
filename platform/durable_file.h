#pragma once
// Writes a small file whole or not at all, and durably: a new temporary file
// (owner-only from its first byte, never through a link), synced, renamed
// over the old one, and its folder synced so that the rename survives a power
// cut too.

#include <filesystem>
#include <string_view>

namespace platform {

// False (the old file untouched) when any step fails.
bool WriteFileDurably(const std::filesystem::path& path, std::string_view bytes);

}  // namespace platform
