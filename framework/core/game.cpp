#include "framework/core/game.h"

namespace Zelvo {

std::string ClassNameOf(const std::type_info& type) { return engine::ClassNameOf(type); }

Zelvo::Blackboard& Game::Blackboard() {
  static Zelvo::Blackboard* board = new Zelvo::Blackboard();  // lives to process exit
  return *board;
}

// The root that started frees its place when it goes (a test's world
// ends), as a singleton's destroyed instance counts as none; so does one
// that quit first.
Game::~Game() {
  if (started_) created_ = false;
}

void Game::Awake() {
  if (created_) {
    // Another root finished its start-up earlier: this one never starts.
    engine::World::Get().Destroy(gameObject());
    return;
  }
  engine::World::Get().DontDestroyOnLoad(gameObject());
  instance_ = this;
  debugMode_ = false;
  Setup();
  Initialize();
  gameObject()->SetName("Game");
  initialized_ = true;
  started_ = true;
  created_ = true;
}

void Game::OnEnable() {
  sceneLoaded_ = engine::World::Get().SceneLoaded().Connect(
      this, [this](const engine::Scene& scene) { OnLevelLoaded.Raise(scene.buildIndex()); });
}

void Game::OnDisable() {
  sceneLoaded_.Disconnect();
}

void Game::Update() {
  if (!initialized_) return;
  GameUpdate();
  OnFrame.Raise();
}

void Game::LateUpdate() {
  if (!initialized_) return;
  GameLateUpdate();
  OnPostFrame.Raise();
  Blackboard().BlackboardLateUpdate();
}

void Game::FixedUpdate() {
  if (!initialized_) return;
  GameFixedUpdate();
  OnTick.Raise();
}

void Game::OnApplicationQuit() {
  if (initialized_) DeInitialize();
  initialized_ = false;
}

}  // namespace Zelvo
