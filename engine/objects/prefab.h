#pragma once
// Templates of object trees described in JSON (effects, props), built once
// and copied with GameObject::Instantiate:
//
//   { "name": "Charmed", "tag": "Player", "position": [x, y, z], "euler": [x, y, z],
//     "scale": [x, y, z], "active": true,
//     "components": [ { "type": "ParticleSystem", ...its settings }, ... ],
//     "children": [ ...trees of the same shape ] }
//
// A template lives under an inactive holder object that survives scene
// loads, so its components never wake; its copies do. Component kinds are
// read by the reader registered for their "type"; the engine registers its
// own (ParticleSystem, ParticleSystemRenderer, MeshRenderer,
// SkinnedMeshRenderer, DiscRenderer, Canvas, Image, SphereCollider,
// Rigidbody), the game registers its kinds. Every
// component of a tree is read after the whole tree exists, so a reader may
// look at children. An unknown type, an unknown setting or a value of the
// wrong kind makes the template unusable: logged, nothing built.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/math/color.h"

namespace engine {

// Reads one component's settings, refusing keys it does not know.
class PrefabSettings {
 public:
  PrefabSettings(const nlohmann::json& json, std::string where) : json_(json), where_(std::move(where)) {}

  bool Float(const char* key, float& out);
  bool Int(const char* key, int& out);
  bool Bool(const char* key, bool& out);
  bool Text(const char* key, std::string& out);
  bool Texts(const char* key, std::vector<std::string>& out);
  bool Vec3(const char* key, Vector3& out);
  bool Colour(const char* key, Color& out);  // [r, g, b] or [r, g, b, a]
  // { "name": ..., "floats": { name: value }, "colors": { name: [r, g, b, a] } }
  bool Material(const char* key, MaterialPtr& out);
  // false (with the problem) when a key was not read or a value did not fit.
  bool Done(std::string& error);
  const nlohmann::json& json() const { return json_; }
  // For a key a reader parses by itself.
  void MarkRead(const char* key) { used_.emplace_back(key); }
  bool Fail(std::string problem);

 private:
  const nlohmann::json* Find(const char* key);
  const nlohmann::json& json_;
  std::string where_;
  std::vector<std::string> used_{"type"};
  std::string problem_;
};

class Prefabs {
 public:
  using ComponentReader = std::function<bool(GameObject& object, PrefabSettings& settings)>;

  static void RegisterComponent(std::string type, ComponentReader reader);
  // Builds a template; nullptr (logged) when the description is malformed.
  static GameObject* Build(const nlohmann::json& json, std::string_view origin);
  // The template of an asset, built on first use and kept for the run.
  static GameObject* Load(std::string_view assetPath);
  // The inactive object the templates hang under.
  static GameObject* Holder();
};

}  // namespace engine
