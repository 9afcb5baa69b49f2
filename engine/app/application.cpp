/*
 * Keeps the process-wide data and asset folders in function-local statics, which the getters and
 * setters share. Each default is worked out from the environment once, at the first get or set of
 * that path, so later changes to the environment have no effect. No lock guards the stored paths,
 * so a set must not overlap a use on another thread.
 */
#include "engine/app/application.h"

#include <cstdlib>

#include "engine/app/asset_folder.h"

namespace engine {

namespace {
std::filesystem::path DefaultDataPath() {
  // An empty variable counts as unset: with GLORP_DATA_DIR="" and XDG_DATA_HOME="/x" the result is
  // /x/glorp.
  if (const char* dir = std::getenv("GLORP_DATA_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "glorp";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "glorp";
  return std::filesystem::current_path() / ".glorp-data";
}

// The programs' own search; when it finds nothing (the programs stop then,
// saying why), the folder named or compiled in, for the error to name.
std::filesystem::path DefaultAssetPath() {
  if (const AssetFolder::Found found = AssetFolder::ForThisProgram(); found.folder) return *found.folder;
  if (const char* dir = std::getenv(AssetFolder::kEnvironment); dir && *dir) return dir;
#ifdef GLORP_SOURCE_DIR
  return std::filesystem::path(GLORP_SOURCE_DIR) / "assets";
#else
  return std::filesystem::current_path() / "assets";
#endif
}

std::filesystem::path& DataPathStorage() {
  static std::filesystem::path p = DefaultDataPath();
  return p;
}
std::filesystem::path& AssetPathStorage() {
  static std::filesystem::path p = DefaultAssetPath();
  return p;
}
}  // namespace

const std::filesystem::path& Application::DataPath() { return DataPathStorage(); }
// The getter returns a reference to this same storage, so a reference taken earlier shows the new
// path.
void Application::SetDataPath(std::filesystem::path path) { DataPathStorage() = std::move(path); }
const std::filesystem::path& Application::AssetPath() { return AssetPathStorage(); }
void Application::SetAssetPath(std::filesystem::path path) { AssetPathStorage() = std::move(path); }

}  // namespace engine
