#pragma once
// Where the game's assets are, wherever the program was built, moved or
// installed to: the folder GLORP_ASSET_DIR names, else beside the
// executable (<exe dir>/assets, the build's link, or
// <exe dir>/../share/glorp/assets, an installed program's), else the source
// folder compiled in, for developers. A folder holds the assets when it has
// Dogs/DogList.json. The programs stop when none is found; the engine's
// default asset path (Application::AssetPath) starts from the same search.
// All inline: glorp-server, which links nothing of the engine, uses it too.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::AssetFolder {

inline constexpr const char* kEnvironment = "GLORP_ASSET_DIR";
inline constexpr const char* kMarker = "Dogs/DogList.json";

struct Found {
  std::optional<std::filesystem::path> folder;
  std::string error;  // when none: what was looked for, and where
};

inline bool HoldsAssets(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / kMarker, ec);
}

// The first of the places that holds the assets. A folder the environment
// names is the only place looked at: a setting that is wrong must not pass
// unnoticed.
inline Found Find(const char* environment, const std::filesystem::path& exeDir, const std::filesystem::path& sourceDir) {
  if (environment && *environment) {
    if (HoldsAssets(environment)) return {environment, {}};
    return {std::nullopt, std::string(kEnvironment) + " names " + environment + ", which holds no game assets (no " +
                              kMarker + " in it)"};
  }
  std::vector<std::filesystem::path> places;
  if (!exeDir.empty()) {
    places.push_back(exeDir / "assets");
    places.push_back((exeDir / ".." / "share" / "glorp" / "assets").lexically_normal());
  }
  if (!sourceDir.empty()) places.push_back(sourceDir / "assets");
  std::string looked;
  for (const std::filesystem::path& place : places) {
    if (HoldsAssets(place)) return {place, {}};
    looked += (looked.empty() ? "" : ", ") + place.string();
  }
  return {std::nullopt, std::string("cannot find the game's assets (a folder with ") + kMarker + "); looked in " +
                            looked + "; set " + kEnvironment + " to the assets folder"};
}

// The running executable's folder; empty when it cannot be told.
inline std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// For this program: the environment, its own folder, the source folder it was built from.
inline Found ForThisProgram() {
#ifdef GLORP_SOURCE_DIR
  const std::filesystem::path source = GLORP_SOURCE_DIR;
#else
  const std::filesystem::path source;
#endif
  return Find(std::getenv(kEnvironment), ExecutableFolder(), source);
}

}  // namespace engine::AssetFolder
