#pragma once
// The device's id for device sign-in: made at random on first run and kept in
// a file under the application-data folder, so later runs sign in to the same
// account.

#include <filesystem>
#include <string>

namespace platform {

// Reads the kept id, or makes and keeps a new one when there is none or the
// kept one is damaged (logged). Empty only when the crypto library fails.
std::string LoadOrCreateDeviceId(const std::filesystem::path& appDataFolder);

// The file the id is kept in.
std::filesystem::path DeviceIdPath(const std::filesystem::path& appDataFolder);

}  // namespace platform
