/*
 * Replaces the model under this component when the record selects another dog than the one handled
 * last.
 */
#include "game/foundation/ls_load_selected_dog.h"

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"

void LS_LoadSelectedDog::OnEnable() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return;
  const int id = data->GameData().SelectedDog;
  if (id == dogID_) return;
  if (engine::GameObject* old = model_.Get()) engine::Destroy(old);
  model_.Reset();
  // Stored before the lookups, so a dog that cannot be found is not looked up again at each
  // enable, only after the selection changes.
  dogID_ = id;
  if (!dogList) {
    engine::Log::Warning("dogList not found!");
    return;
  }
  const DogInfo* dog = dogList->GetDog(id);
  if (!dog) return;  // the catalogue has logged it
  // The model template stands in by name: nothing is drawn.
  engine::GameObject* model = engine::GameObject::Create(dog->dogPrefab);
  // Parenting ties the model's lifetime to this object.
  model->transform()->SetParent(transform(), false);
  model_ = model;
}
