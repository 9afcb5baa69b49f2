/*
 * Turns asset paths into files under the asset folder and loads them as text or JSON. Each step
 * builds on the one before: LoadJson calls LoadText, which calls Resolve, which checks the path
 * before touching the disk. An empty optional from any step is passed straight up.
 */
#include "engine/files/assets.h"

#include <fstream>
#include <sstream>

#include "engine/app/application.h"
#include "engine/app/log.h"

namespace engine {

namespace {

// Only plain relative paths inside the asset folder are allowed.
bool SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  // The <= lets a trailing slash yield one last empty part, so "a/" is refused.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

constexpr const char* kExtensions[] = {".json", ".txt", ".xml", ".bytes"};

}  // namespace

std::optional<std::filesystem::path> Assets::Resolve(std::string_view path) {
  if (!SafeRelative(path)) {
    Log::Warning("Assets: refusing asset path '" + std::string(path) + "'");
    return std::nullopt;
  }
  const std::filesystem::path base = Application::AssetPath() / std::filesystem::path(std::string(path));
  std::error_code ec;
  // The exact name wins over any added extension. The error_code overload makes a failed lookup
  // count as no file instead of throwing.
  if (std::filesystem::is_regular_file(base, ec)) return base;
  for (const char* ext : kExtensions) {
    std::filesystem::path candidate = base;
    // Appends rather than replaces, so "greeting.en" becomes "greeting.en.json" and keeps its
    // ".en".
    candidate += ext;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Assets::LoadText(std::string_view path) {
  auto file = Resolve(path);
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    Log::Error("Assets: cannot read " + file->string());
    return std::nullopt;
  }
  return text.str();
}

std::optional<nlohmann::json> Assets::LoadJson(std::string_view path) {
  auto text = LoadText(path);
  if (!text) return std::nullopt;
  // With exceptions off, a parse failure comes back as a discarded value.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) {
    Log::Error("Assets: asset '" + std::string(path) + "' is not valid JSON");
    return std::nullopt;
  }
  return json;
}

}  // namespace engine
