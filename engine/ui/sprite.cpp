/*
 * Turns a JSON sprite list into a checked, sorted SpriteList and answers which sprite an image
 * shows for an id. Load reads the text and hands it to Parse; Use then makes the result the list
 * for the whole process. Every Sprite made from an id passes through Shown, which asks the current
 * list to Resolve it. The lookups rely on the order Parse leaves behind: ids sorted, families with
 * the longest prefix first.
 */
#include "engine/ui/sprite.h"

#include <algorithm>
#include <ostream>

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "engine/files/assets.h"

namespace engine {

namespace {

// A function static exists from the first call on, so a Sprite built during static initialization
// finds a null list, not an unconstructed one.
std::shared_ptr<const SpriteList>& InUse() {
  static std::shared_ptr<const SpriteList> list;
  return list;
}

}  // namespace

std::optional<SpriteList> SpriteList::Parse(std::string_view json, std::string& error) {
  // The false turns exceptions off: malformed text gives a discarded value, which the next check
  // reports as an ordinary error.
  const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  SpriteList list;
  if (!doc.contains("sprites") || !doc["sprites"].is_array()) {
    error = "needs an array \"sprites\"";
    return std::nullopt;
  }
  for (const auto& id : doc["sprites"]) {
    if (!id.is_string() || id.get<std::string>().empty()) {
      error = "\"sprites\" holds something that is no sprite id";
      return std::nullopt;
    }
    list.ids_.push_back(id.get<std::string>());
  }
  // Has needs this order for its binary search, and it puts equal ids side by side: "a", "b", "a"
  // becomes "a", "a", "b", which adjacent_find catches.
  std::sort(list.ids_.begin(), list.ids_.end());
  if (auto twice = std::adjacent_find(list.ids_.begin(), list.ids_.end()); twice != list.ids_.end()) {
    error = "\"" + *twice + "\" is listed twice";
    return std::nullopt;
  }
  if (doc.contains("fallback")) {
    if (!doc["fallback"].is_string()) {
      error = "\"fallback\" must be a sprite id";
      return std::nullopt;
    }
    list.fallback_ = doc["fallback"].get<std::string>();
  }
  if (doc.contains("families")) {
    if (!doc["families"].is_array()) {
      error = "\"families\" must be an array";
      return std::nullopt;
    }
    for (const auto& f : doc["families"]) {
      if (!f.is_object() || !f.contains("prefix") || !f["prefix"].is_string() || f["prefix"].get<std::string>().empty() ||
          !f.contains("fallback") || !f["fallback"].is_string()) {
        error = "each family needs a \"prefix\" and a \"fallback\"";
        return std::nullopt;
      }
      list.families_.push_back({f["prefix"].get<std::string>(), f["fallback"].get<std::string>()});
    }
  }
  // FallbackFor takes the first match, so "Flags/png/" (10 characters) must stand before "Flags/"
  // (6). Equal lengths keep their authored order.
  std::stable_sort(list.families_.begin(), list.families_.end(),
                   [](const Family& a, const Family& b) { return a.prefix.size() > b.prefix.size(); });
  // Calls Has, so it may run only after the sort. An empty fallback passes and means no picture.
  auto listed = [&](const std::string& id) { return id.empty() || list.Has(id); };
  if (!listed(list.fallback_)) {
    error = "the fallback \"" + list.fallback_ + "\" is not listed";
    return std::nullopt;
  }
  for (const Family& f : list.families_)
    if (!listed(f.fallback)) {
      error = "the fallback \"" + f.fallback + "\" of \"" + f.prefix + "\" is not listed";
      return std::nullopt;
    }
  return list;
}

std::shared_ptr<const SpriteList> SpriteList::Load(std::string_view assetPath) {
  const std::optional<std::string> text = Assets::LoadText(assetPath);
  if (!text) {
    Log::Error("SpriteList: no sprite list at \"" + std::string(assetPath) + "\"; images show every sprite as given");
    return nullptr;
  }
  std::string error;
  std::optional<SpriteList> list = Parse(*text, error);
  if (!list) {
    Log::Error("SpriteList: \"" + std::string(assetPath) + "\" " + error + "; images show every sprite as given");
    return nullptr;
  }
  // The declared copy constructor rules out an implicit move, so this copies the lists; the mutex
  // and the set of told ids start fresh.
  return std::make_shared<const SpriteList>(std::move(*list));
}

std::shared_ptr<const SpriteList> SpriteList::Current() { return InUse(); }
void SpriteList::Use(std::shared_ptr<const SpriteList> list) { InUse() = std::move(list); }

bool SpriteList::Has(std::string_view id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }

const std::string& SpriteList::FallbackFor(std::string_view id) const {
  for (const Family& f : families_)
    if (id.starts_with(f.prefix)) return f.fallback;
  return fallback_;
}

std::string SpriteList::Resolve(std::string_view id) const {
  if (id.empty() || Has(id)) return std::string(id);
  const std::string& fallback = FallbackFor(id);
  {
    // The lock covers only the set and is released before logging.
    std::lock_guard lock(toldMutex_);
    if (told_.contains(id)) return fallback;
    told_.emplace(id);
  }
  Log::Warning("Image: the sprite \"" + std::string(id) + "\" is not in the sprite list; it shows \"" + fallback +
               "\"");
  return fallback;
}

std::string Sprite::Shown(std::string_view id) {
  // Holding a shared pointer keeps the list alive through Resolve even if Use replaces it
  // meanwhile. Sprites made earlier keep the id they were given then.
  const std::shared_ptr<const SpriteList> list = SpriteList::Current();
  return list ? list->Resolve(id) : std::string(id);
}

std::ostream& operator<<(std::ostream& out, const Sprite& s) { return out << '"' << s.id() << '"'; }

}  // namespace engine
