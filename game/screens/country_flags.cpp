/*
 * Looks up flag sprites in a text table by plain splitting. ForEachFlagFile cuts the table with
 * Split and hands matching lines to a callback; FlagSprite folds those calls into one id. The
 * views handed on point into the caller's table text, which must outlive them.
 */
#include "game/screens/country_flags.h"

#include <vector>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/ui/sprite.h"

namespace CountryFlags {

namespace {

// Gives at least one piece, even for empty text, so fields[0] below always exists.
std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = text.find(at, from);
    parts.push_back(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    if (to == std::string_view::npos) return parts;
    from = to + 1;
  }
}

}  // namespace

void ForEachFlagFile(std::string_view table, std::string_view code,
                     const std::function<void(std::optional<std::string_view>)>& each) {
  for (std::string_view line : Split(table, '\n')) {
    const auto fields = Split(line, ',');
    if (fields[0] != code) continue;
    if (fields.size() < 2) {
      each(std::nullopt);
      continue;
    }
    // Commas were split first, so one inside the quotes ends the name: US,"a,b" yields a.
    const auto pieces = Split(fields[1], '"');
    each(pieces.size() > 1 ? pieces[1] : std::string_view());
  }
}

std::optional<std::string> FlagSprite(std::string_view table, std::string_view code) {
  std::optional<std::string> flag;
  ForEachFlagFile(table, code, [&flag](std::optional<std::string_view> file) {
    if (!file) return;
    const std::string id = "Flags/png/" + std::string(*file);
    const auto list = engine::SpriteList::Current();
    // Without a current sprite list, a non-empty name is accepted unchecked.
    const bool known = !file->empty() && (!list || list->Has(id));
    flag = known ? id : std::string(kDefaultFlag);
  });
  return flag;
}

std::string ShippedTable() {
  std::optional<std::string> text = engine::Assets::LoadText(kAssetPath);
  if (!text) {
    engine::Log::Error("CountryFlags: the country table \"" + std::string(kAssetPath) + "\" not found!");
    return {};
  }
  return *text;
}

}  // namespace CountryFlags
