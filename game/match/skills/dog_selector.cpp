/*
 * Keeps a dog's breed and colour slot and pushes them to the components beside it. SetDog clamps
 * both, hands the breed to movement, tank, body and model, then tints with the general palette.
 * RefreshColorSetting and SetColor tint from the match palette by the stored slot. Whatever of
 * these components, renderers or palettes is absent is passed over.
 */
#include "game/match/skills/dog_selector.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/physics/physics.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"

void DogSelector::Awake() {
  // A dog outside a match (no participant) shows one of the first two breeds.
  // A dog made by code gets its catalogue after this; it is set up later.
  if (!gameObject()->GetComponent<NetPlayerController>()) {
    // The upper bound is exclusive: the draw is 0 or 1.
    _dogID = engine::Random::Range(0, 2);
    if (dogsInfo) SetDog(1, _dogID);
  }
}

void DogSelector::Start() {
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::RefreshColorSetting,
                                       Zelvo::Callback<>::Bind<&DogSelector::RefreshColorSetting>(this)));
}

// Shared by the three colouring paths; name is false just for a lent slot, which leaves the label
// as it was.
void DogSelector::Tint(const engine::Color& colour, const engine::MaterialPtr& pee, bool name) {
  if (engine::Renderer* mark = peeRenderer.Get(); mark && pee) mark->SetMaterial(pee);
  for (const auto& ps : {particleSystemGlorp, particleSystemGlorplittle, particleSystemGlorpInnerCircle})
    if (engine::ParticleSystem* p = ps.Get()) p->main.startColor = colour;
  if (name)
    if (engine::Text* label = ingameUsername.Get()) label->color = colour;
}

void DogSelector::SetDog(int colorID, int dogID) {
  const int breeds = dogsInfo ? static_cast<int>(dogsInfo->list.size()) : 0;
  if (breeds == 0) engine::Log::Error("DogSelector::SetDog: the breed list is empty");
  // With an empty catalogue the upper bound becomes max(0, -1) = 0, so the clamp stays valid; the
  // id is 0 and currentDog is null.
  _dogID = std::clamp(dogID, 0, std::max(0, breeds - 1));
  // The slot indexes the palettes unchecked below, so they need entries for 0 to 3.
  _colorID = std::clamp(colorID, 0, 3);
  currentDog = breeds > 0 ? dogsInfo->GetDog(_dogID) : nullptr;
  if (PlayerMovement* movement = gameObject()->GetComponent<PlayerMovement>()) {
    movement->dogProperties = currentDog;
    movement->RefreshDogData();
  }
  if (PlayerGlorp* glorp = gameObject()->GetComponent<PlayerGlorp>()) {
    glorp->dogProperties = currentDog;
    glorp->RefreshDogData();
  }
  if (currentDog) {
    if (engine::Rigidbody* body = gameObject()->GetComponent<engine::Rigidbody>()) body->SetMass(currentDog->weight);
    // A dog given another breed swaps its model; it never carries two.
    if (engine::GameObject* previous = _model.Get()) engine::DestroyImmediate(previous);
    _model = nullptr;
    if (!currentDog->dogPrefab.empty()) _model = DogModel::Create(currentDog->dogPrefab, transform());
  }
  if (colorInfo) {
    const auto slot = static_cast<std::size_t>(_colorID);
    Tint(colorInfo->teamColors[slot], colorInfo->peeTeamColors[slot], true);
  }
  // Told last, when currentDog and the id already describe the new breed.
  if (PlayerSkills* skills = gameObject()->GetComponent<PlayerSkills>()) skills->DogInstantiated();
}

// Keeps a pointer to the caller's breed, which must outlive its use here.
void DogSelector::NoteBreed(const DogInfo& breed) {
  _dogID = breed.id;
  currentDog = &breed;
}

void DogSelector::RefreshColorSetting() {
  if (!colorInfo) return;
  const auto slot = static_cast<std::size_t>(_colorID);
  Tint(colorInfo->matchTeamColors[slot], colorInfo->matchPeeTeamColors[slot], true);
}

void DogSelector::SetColor(int colorID) {
  // The lent slot replaces the stored one, so a later RefreshColorSetting tints with it too.
  _colorID = std::clamp(colorID, 0, 3);
  if (!colorInfo) return;
  const auto slot = static_cast<std::size_t>(_colorID);
  Tint(colorInfo->matchTeamColors[slot], colorInfo->matchPeeTeamColors[slot], false);
}
