#pragma once
// Authored assets, loaded by path from the asset folder
// (Application::AssetPath()). A path names a file relative to that folder
// with "/" between names, with or without its extension ("Localization/
// localization.english" finds localization.english.json). Loads fail
// softly: a missing asset is nothing, not an error; a path that leaves the
// folder, or a file that cannot be read or parsed, is logged and nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Assets {
 public:
  // The file an asset path names, if there is one.
  static std::optional<std::filesystem::path> Resolve(std::string_view path);
  static bool Exists(std::string_view path) { return Resolve(path).has_value(); }
  static std::optional<std::string> LoadText(std::string_view path);
  static std::optional<nlohmann::json> LoadJson(std::string_view path);
};

}  // namespace engine
