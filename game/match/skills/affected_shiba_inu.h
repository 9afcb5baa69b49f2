#pragma once
// A fading fear visual on a dog: an area whose "_AlphaFade" and the dog's
// rim light ("_RimIntensity", with "_RimEfect", "_RimUseTexture" and
// "_RimAmount") fade in when the component starts and out on FadeOut,
// which then stops the fear particles' emission and removes the object a
// second after the rim is off. The dog's material comes from
// SetDogMaterial before it starts; without one only the area fades.

#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/objects/object.h"
#include "engine/render/particles.h"
#include "engine/time/routine.h"

class Affected_ShibaInu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> areaMatGeo;  // carries the area's renderer
  std::vector<engine::Ref<engine::ParticleSystem>> fearParticles;
  engine::Ref<engine::ParticleSystem> fakeLight;
  float rimAmount = 1.9f;
  engine::MaterialPtr matDog;

  engine::Routine FadeIn();
  engine::Routine FadeOut();
  void SetDogRim(bool b);
  void SetDogMaterial(engine::MaterialPtr m) { matDog = std::move(m); }

  const engine::MaterialPtr& areaMaterial() const { return _areaMat; }

 protected:
  void Start() override;

 private:
  void Fade(float f);

  engine::MaterialPtr _areaMat;
};
