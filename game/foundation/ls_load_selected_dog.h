#pragma once
// Puts the selected dog's model on the loading screen: each time the
// component is enabled it shows the dog the record selects, making the
// model again only when the selection changed.

#include <memory>

#include "engine/objects/game_object.h"
#include "engine/objects/object.h"

class DogList;

class LS_LoadSelectedDog : public engine::Component {
 public:
  std::shared_ptr<const DogList> dogList;

  int ShownDogId() const { return dogID_; }
  engine::GameObject* Model() const { return model_.Get(); }

 protected:
  void OnEnable() override;

 private:
  engine::Ref<engine::GameObject> model_;
  int dogID_ = -1;
};
