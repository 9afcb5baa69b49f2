#pragma once
// Greys out a whole element tree by giving its graphics a grey-scale
// material, and gives them their own materials back.

#include <vector>

#include "engine/objects/component.h"
#include "engine/render/material.h"
#include "engine/objects/object.h"
#include "engine/ui/graphic.h"

class DisableElementGrayScale : public engine::Component {
 public:
  engine::MaterialPtr grayScaleMaterial;
  std::vector<engine::Ref<engine::Graphic>> elementsToIgnore;
  std::vector<engine::Ref<engine::Graphic>> elements;

  void SetAsDisabled();
  void SetAsEnabled();

 private:
  void Gather();
  bool Ignored(const engine::Graphic* g) const;
};
