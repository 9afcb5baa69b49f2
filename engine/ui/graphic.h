#pragma once
// Interface graphics: text labels and images. Nothing is drawn; what would
// be shown is kept for code and tests to read.

#include <string>

#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/render/material.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/ui/sprite.h"

namespace engine {

// A rectangle on the screen in pixels, from the bottom left.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  // Edges included; an empty rectangle holds nothing.
  bool Contains(Vector2 p) const {
    return width > 0 && height > 0 && p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Where the graphic lies on the screen; touches land within it. Empty
  // until the interface is laid out.
  ScreenRect screenRect;
  // Whether touches can land on this graphic.
  bool raycastTarget = true;
  // The material in use; the default material when none was set.
  MaterialPtr material() const { return material_ ? material_ : defaultMaterial(); }
  void SetMaterial(MaterialPtr material) { material_ = std::move(material); }
  // The material the graphic has of its own (one shared by every graphic
  // unless set on this one).
  MaterialPtr defaultMaterial() const { return defaultMaterial_ ? defaultMaterial_ : SharedDefault(); }
  void SetDefaultMaterial(MaterialPtr material) { defaultMaterial_ = std::move(material); }

 private:
  static MaterialPtr SharedDefault() {
    static MaterialPtr shared = std::make_shared<Material>("Default UI Material");
    return shared;
  }
  MaterialPtr material_;
  MaterialPtr defaultMaterial_;
};

// Where a text sits in its rectangle.
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// A text label; the text keeps its rich-text markup.
class Text final : public Cloneable<Text, Graphic> {
 public:
  std::string text;
  int fontSize = 14;
  std::string font = "Arial";
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
};

// An image showing a sprite, by id checked against the sprite list
// (engine/ui/sprite.h): an unlisted id shows its family's fallback.
class Image final : public Cloneable<Image, Graphic> {
 public:
  Sprite sprite;
  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1.
  void SetFillAmount(float value) { fillAmount_ = value < 0 ? 0 : value > 1 ? 1 : value; }

 private:
  float fillAmount_ = 1;
};

// The root of an interface layer drawn over a camera.
class Canvas final : public Cloneable<Canvas> {
 public:
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
};

}  // namespace engine
