#pragma once
// Turns a breed id and a colour slot into a match dog: the breed goes to
// the movement and the tank, the mass to the body, the breed's model under
// the dog, the slot's colours to the pee mark, the glorp particles and the
// name over the dog, and the capacity to the skills. The slot is the team
// the dog paints for; the fake stickbone lends a dog another slot a while.

#include <memory>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/objects/object.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"

class ColorInfo;
class DogInfo;
class DogList;

class DogSelector : public engine::Component {
 public:
  // Scene values.
  std::shared_ptr<const DogList> dogsInfo;
  std::shared_ptr<ColorInfo> colorInfo;
  engine::Ref<engine::Renderer> peeRenderer;
  engine::Ref<engine::ParticleSystem> particleSystemGlorp, particleSystemGlorplittle, particleSystemGlorpInnerCircle;
  engine::Ref<engine::Text> presentationUsername;  // not touched here
  engine::Ref<engine::Text> ingameUsername;

  // Breed clamped to the catalogue, slot to 0..3; the general palette's colours.
  void SetDog(int colorID, int dogID);
  // The breed of a dog made by code, which applied the breed itself: the
  // selector only takes note, so the skills load that breed's slots.
  void NoteBreed(const DogInfo& breed);
  // The match palette's colours of the slot ("RefreshColorSetting").
  void RefreshColorSetting();
  // Lends the dog a slot: its mark and particles take that slot's match
  // colour; the name keeps its colour.
  void SetColor(int colorID);

  int DogID() const { return _dogID; }
  int ColorID() const { return _colorID; }
  const DogInfo* CurrentDog() const { return currentDog; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  void Tint(const engine::Color& colour, const engine::MaterialPtr& pee, bool name);

  int _dogID = 0;
  const DogInfo* currentDog = nullptr;
  engine::Ref<engine::GameObject> _model;  // the breed's model this selector put under the dog
  int _colorID = 0;
};
