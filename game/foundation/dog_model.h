#pragma once
// Dog models built from their authored assets (assets/Dogs/Models): the
// skeleton, then on its root, in this order, the animator with the dog
// graph, the timeline player, DogAnimator, DogSounds, the breed's
// DogParticles and, for home dogs, DogDiggingParticles and DogAnimatorMenu.
// The catalogue's dogPrefab and dogPrefabMainMenu name these assets.
//
// A model asset:
//   { "name": object name (default: the asset's last part),
//     "model": another model asset this one starts from (its keys win),
//     "skeleton": template asset, "body": path of the body renderer,
//     "bodyMaterial": { name, floats, colors },
//     "graph": animation graph asset, "isMenuDog": bool, "menu": bool,
//     "animator": { DogAnimator's authored fields, bones as paths,
//                   timelines as asset paths, feelings and zones by name },
//     "sounds": sound asset,
//     "particles": { "kind": "Labrador" | "SanBernardo" | "ShibaInu" |
//                    "Yorkshire" | "Base", templates as asset paths, bones as paths },
//     "digging": { "root", "legL", "legR" bones, "dustRoot", "dustL", "dustR" templates } }
// Paths below the model use "/" between names. A missing template, sound
// or bone is logged and left empty; a malformed asset builds nothing.

#include <string_view>

#include "engine/objects/game_object.h"
#include "engine/animation/timeline.h"

class DogModel {
 public:
  // Registers the dog effects' component kinds with the template reader;
  // Create does it too. Safe to call again.
  static void RegisterEffectKinds();
  // Builds the model under parent (at its origin); nullptr, logged, when
  // the asset cannot be used.
  static engine::GameObject* Create(std::string_view assetPath, engine::Transform* parent = nullptr);
  // A timeline asset, shared for the run.
  static engine::TimelineAssetPtr Timeline(std::string_view assetPath);
};
