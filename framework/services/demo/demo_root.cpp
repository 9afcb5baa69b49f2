/*
 * Returns the running game, or creates an object with a do-nothing Game component and returns the
 * instance that exists afterwards.
 */
#include "framework/services/demo/demo_root.h"

#include "engine/objects/game_object.h"

namespace Zelvo::Demo {

namespace {
class BareRoot final : public Game {
 protected:
  void Initialize() override {}
  void DeInitialize() override {}
};
}  // namespace

Game* EnsureRoot() {
  if (Game* game = Game::Instance()) return game;
  engine::GameObject::Create("Root")->AddComponent<BareRoot>();
  return Game::Instance();
}

}  // namespace Zelvo::Demo
