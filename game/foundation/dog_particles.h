#pragma once
// The particle effects that belong to a dog: the marks rivals' skills leave
// on it (scared, charmed, stinking, carrying a fake bonestick), the
// whistle's screen effect, and the breed's own skill through the three
// SkillUnique hooks. Every client runs these for every dog; they are purely
// visual.
//
// Templates (authored, see engine/prefab.h) are spawned under a bone: a copy
// as a child of the bone, placed by the template's own local pose. Each
// field that holds an effect shown now holds at most one: a second start
// replaces the first. Every instance the component made and still holds,
// including ones made without a parent or detached from the dog, is
// destroyed with the component.

#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/renderer.h"
#include "engine/time/routine.h"
#include "game/foundation/match_player.h"

class DogParticles : public engine::Component {
 public:
  engine::Ref<engine::GameObject> scareParticles;
  engine::Ref<engine::GameObject> whistleParticles;
  engine::Ref<engine::GameObject> charmedParticles;
  engine::Ref<engine::Transform> charmedParticlesBone;
  engine::Ref<engine::GameObject> stinkedParticlesHead;
  engine::Ref<engine::Transform> stinkedParticlesHeadBone;
  engine::Ref<engine::GameObject> stinkedParticlesColumn;
  engine::Ref<engine::Transform> stinkedParticlesColumnBone;
  engine::Ref<engine::GameObject> fakeStickBoneAffectedParticles;
  engine::Ref<engine::GameObject> fakeStickBoneAffectedArrow;
  engine::Ref<engine::SkinnedMeshRenderer> dogRenderer;

  // The breed's own effect; nothing in the base.
  virtual void SkillUnique(float value);
  virtual void SkillUnique(float value, float time);
  virtual void SkillUnique(float value, float time, float valueAux);

  void SkillWhistleScare(float stunLength);
  void SkillWhistleUI(float stunLength);
  void SkillTurboChargeCharmedStart();
  void SkillTurboChargeCharmedEnd();
  void SkillMegaFartStinkedStart();
  void SkillMegaFartStinkedEnd();
  void SkillFakeStickBoneAffectedStart(int id);
  void SkillFakeStickBoneAffectedEnd();

  // Read-back for tools and tests: what is shown now.
  engine::GameObject* charmedInstance() const { return _instantiatedCharmedParticles.Get(); }
  engine::GameObject* stinkedHeadInstance() const { return _instantiatedStinkedParticlesHead.Get(); }
  engine::GameObject* stinkedColumnInstance() const { return _instantiatedStinkedParticlesColumn.Get(); }
  engine::GameObject* fakeStickBoneParticlesInstance() const { return _instantiatedFakeStickBoneAffectedParticles.Get(); }
  engine::GameObject* fakeStickBoneArrowInstance() const { return _instantiatedFakeStickBoneArrow.Get(); }
  // Every live instance this component made, oldest first.
  std::vector<engine::GameObject*> Instances() const;

 protected:
  void OnDestroy() override;

  // A copy of the template under the bone (the dog's own transform when no
  // bone is given), kept for destruction with the component; nullptr
  // without a template.
  engine::GameObject* Spawn(const engine::Ref<engine::GameObject>& tmpl, engine::Transform* bone);
  // A copy at the dog's position with the template's own rotation, then
  // made a child of the dog keeping that world placement.
  engine::GameObject* SpawnAtDog(const engine::Ref<engine::GameObject>& tmpl);
  // Keeps an instance for destruction with the component.
  void Track(engine::GameObject* instance);
  static void DestroyInstance(engine::Ref<engine::GameObject>& instance);

  engine::Routine DestroyAfter(engine::Ref<engine::GameObject> instance, float seconds);

 private:
  engine::Routine WhistleUI(float stunLength);
  engine::Routine StinkedEnd();
  engine::Routine FakeStickBoneEnd();

  const float fadeSpeed = 0.9f;
  engine::Ref<engine::GameObject> _instantiatedCharmedParticles;
  engine::Ref<engine::GameObject> _instantiatedStinkedParticlesHead;
  engine::Ref<engine::GameObject> _instantiatedStinkedParticlesColumn;
  engine::Ref<engine::GameObject> _instantiatedFakeStickBoneAffectedParticles;
  engine::Ref<engine::GameObject> _instantiatedFakeStickBoneArrow;
  std::vector<engine::Ref<engine::GameObject>> made_;
};

// The turbo charge's running and standing effects.
class LabradorParticles : public DogParticles {
 public:
  using DogParticles::SkillUnique;

  engine::Ref<engine::GameObject> particleSystemGO;
  engine::Ref<engine::Transform> boneToParticles;
  engine::Ref<engine::GameObject> particleSystemIdleGO;

  void SkillUnique();
  void SkillUniqueIdle();
  void StopSkillUnique();
  void StopSkillUniqueIdle();
  // The timed form: emission stops value - 1 s after the start, the effect
  // goes 1 s later.
  void SkillUnique(float value) override;
  // Stops the effect's emission, waits until no particle is alive and
  // destroys it.
  engine::Routine DestroyParticles(engine::Ref<engine::GameObject> particles);

  engine::GameObject* currentParticles() const { return _currentParticles.Get(); }
  engine::GameObject* currentIdleParticles() const { return _currentIdleParticles.Get(); }

 private:
  engine::Routine Timed(engine::Ref<engine::GameObject> instance, float value);

  engine::Ref<engine::GameObject> _currentParticles;
  engine::Ref<engine::GameObject> _currentIdleParticles;
  float _offsetTime = 1;
};

// The mega fart's cloud, sized by the skill's radius, left behind after the
// effect delay.
class SanBernardoParticles : public DogParticles {
 public:
  using DogParticles::SkillUnique;

  engine::Ref<engine::GameObject> particleSystemGO;
  float offset_destroy_particles = 1;

  void SkillUnique(float value, float time) override;
  float particleDuration() const { return _particleDuration; }

 protected:
  void Start() override;

 private:
  engine::Routine DetachAfter(engine::Ref<engine::GameObject> instance, float seconds);
  float _particleDuration = 0;
};

// The spooky howl's cone and ground area.
class ShibaInuParticles : public DogParticles {
 public:
  using DogParticles::SkillUnique;

  engine::Ref<engine::Transform> boneToParticleArea;
  engine::Ref<engine::Transform> boneToParticleCone;
  engine::Ref<engine::GameObject> particleSystemAreaGO;
  engine::Ref<engine::GameObject> particleSystemConeGO;
  float offset_destroy_particles = 1;

  void SkillUnique(float value) override;
  float particleAreaDuration() const { return _particleAreaDuration; }
  float particleConeDuration() const { return _particleConeDuration; }

 protected:
  void Start() override;

 private:
  float _particleAreaDuration = 0;
  float _particleConeDuration = 0;
  engine::Ref<engine::Component> _sizeByLvl;
};

// The super glorp's splash in the user's colour.
class YorkshireParticles : public DogParticles {
 public:
  using DogParticles::SkillUnique;

  engine::Ref<engine::GameObject> _superGlorpParticles;

  void SkillUnique(float value, float time, float valueAux) override;
};
