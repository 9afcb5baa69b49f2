#pragma once
// Sprites by id, checked against the authored list of the sprites the game
// has (assets/Sprites/sprites.json, format in assets/Sprites/README.md).
//
// An image's sprite is a Sprite: assigning an id the list does not hold logs
// one warning for that id and shows the fallback authored for its family
// (the longest family prefix that starts the id: a missing "Flags/png/zz"
// shows "Flags/png/default"), or the list's own fallback for an id of no
// family. The empty id is no picture and always allowed. The list in use is
// the process's (SpriteList::Use, which the game's start-up calls); with no
// list in use, every id is shown as given.

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SpriteList {
 public:
  static constexpr std::string_view kAssetPath = "Sprites/sprites.json";

  // The list in the JSON text; nothing, with the reason in error, when the
  // text is no such list.
  static std::optional<SpriteList> Parse(std::string_view json, std::string& error);
  // The list of the asset folder (logged and nothing when it cannot be read).
  static std::shared_ptr<const SpriteList> Load(std::string_view assetPath = kAssetPath);

  // The list images check against; none unless the game put one in use.
  static std::shared_ptr<const SpriteList> Current();
  static void Use(std::shared_ptr<const SpriteList> list);

  bool Has(std::string_view id) const;
  // The fallback of the id's family, else the list's own.
  const std::string& FallbackFor(std::string_view id) const;
  // What an image shows for the id: the id when listed (or empty), else its
  // fallback, with one warning per id for the life of the list.
  std::string Resolve(std::string_view id) const;

  const std::vector<std::string>& ids() const { return ids_; }

  SpriteList() = default;
  SpriteList(const SpriteList& other) : ids_(other.ids_), families_(other.families_), fallback_(other.fallback_) {}
  SpriteList& operator=(const SpriteList&) = delete;

 private:
  struct Family {
    std::string prefix;
    std::string fallback;
  };
  std::vector<std::string> ids_;  // sorted
  std::vector<Family> families_;  // longest prefix first
  std::string fallback_;
  mutable std::mutex toldMutex_;
  mutable std::set<std::string, std::less<>> told_;
};

// The sprite an image shows, by id. Assigning an id checks it against the
// list in use (above).
class Sprite {
 public:
  Sprite() = default;
  Sprite(std::string_view id) : id_(Shown(id)) {}  // NOLINT: implicit, an id is a sprite
  Sprite(const std::string& id) : id_(Shown(id)) {}  // NOLINT
  Sprite(const char* id) : id_(Shown(id ? id : "")) {}  // NOLINT

  const std::string& id() const { return id_; }
  operator const std::string&() const { return id_; }  // NOLINT: reads as its id
  bool empty() const { return id_.empty(); }

  friend bool operator==(const Sprite& a, const Sprite& b) { return a.id_ == b.id_; }
  friend bool operator==(const Sprite& a, const std::string& b) { return a.id_ == b; }
  friend bool operator==(const Sprite& a, const char* b) { return b && a.id_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const Sprite& s);

 private:
  static std::string Shown(std::string_view id);
  std::string id_;
};

}  // namespace engine
