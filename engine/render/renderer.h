#pragma once
// Renderers, headless: a component with a shared material and, once code
// asks for it, a material of its own (an instance copied from the shared
// one), so that changing one renderer's look leaves the others alone.
// Nothing is drawn; the values are kept for code and tests to read.

#include <memory>

#include "engine/objects/component.h"
#include "engine/render/material.h"

namespace engine {

class Renderer : public Component {
 public:
  Renderer() = default;
  // A copy shares the shared material and makes its own instance when asked.
  Renderer(const Renderer& other) : Component(other), sharedMaterial(other.sharedMaterial) {}

  MaterialPtr sharedMaterial;

  // This renderer's own material: on first use a copy of the shared one
  // (named "<name> (Instance)"), or a new empty material when there is none.
  MaterialPtr material();
  // Makes the given material this renderer's own.
  void SetMaterial(MaterialPtr material) { instance_ = std::move(material); }
  bool HasMaterialInstance() const { return instance_ != nullptr; }
  // The material it would draw with: its own when it has one, else the shared one.
  MaterialPtr CurrentMaterial() const { return instance_ ? instance_ : sharedMaterial; }

 private:
  MaterialPtr instance_;
};

class MeshRenderer final : public Cloneable<MeshRenderer, Renderer> {};

// A flat picture in the scene; its colour tints it (alpha fades it).
class SpriteRenderer final : public Cloneable<SpriteRenderer, Renderer> {
 public:
  Color color{1, 1, 1, 1};
};

// The body of a dog model.
class SkinnedMeshRenderer final : public Cloneable<SkinnedMeshRenderer, Renderer> {};

// Draws the particles of the system on the same object.
class ParticleSystemRenderer final : public Cloneable<ParticleSystemRenderer, Renderer> {
 public:
  // How far particles stretch along their velocity.
  float velocityScale = 0;
};

}  // namespace engine
