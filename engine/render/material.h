#pragma once
// A material: named float, colour and texture-offset properties. Nothing is
// drawn; the values are kept so that code and tests can read them back.
// Renderers and interface graphics share materials by pointer.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/color.h"
#include "engine/math/vector.h"

namespace engine {

class RenderTexture;

class Material {
 public:
  explicit Material(std::string name = "Material") : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  void SetFloat(std::string_view property, float value) { Store(floats_, property, value); }
  // 0 when the material has no such property.
  float GetFloat(std::string_view property) const { return Lookup(floats_, property, 0.0f); }
  bool HasFloat(std::string_view property) const { return floats_.find(property) != floats_.end(); }

  void SetColor(std::string_view property, Color value) { Store(colors_, property, value); }
  Color GetColor(std::string_view property) const { return Lookup(colors_, property, Color{}); }
  bool HasColor(std::string_view property) const { return colors_.find(property) != colors_.end(); }

  // The texture it shows (a render texture: the only kind the headless engine holds).
  std::shared_ptr<const RenderTexture> mainTexture;

  void SetTextureOffset(std::string_view texture, Vector2 offset) { Store(offsets_, texture, offset); }
  Vector2 GetTextureOffset(std::string_view texture) const { return Lookup(offsets_, texture, Vector2{}); }

 private:
  // A key is made only for a new property: setting one every frame allocates nothing.
  template <class Map, class T>
  static void Store(Map& map, std::string_view key, T value) {
    if (auto it = map.find(key); it != map.end()) it->second = value;
    else map.emplace(std::string(key), value);
  }
  template <class Map, class T>
  static T Lookup(const Map& map, std::string_view key, T fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
  }

  std::string name_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, Vector2, std::less<>> offsets_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
