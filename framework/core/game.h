#pragma once
// The persistent root of the game: one instance for the whole run. It
// survives scene loads, carries every service (Manager) on its own object,
// drives the frame, post-frame and physics-step hooks, and raises
// OnLevelLoaded after every scene load.

#include <cstdint>
#include <string>
#include <typeinfo>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "framework/core/blackboard.h"
#include "framework/core/event.h"
#include "framework/core/manager.h"

namespace Zelvo {

// The unqualified class name of a type ("TimerManager").
std::string ClassNameOf(const std::type_info& type);

class Game : public engine::Component {
 public:
  ~Game() override;

  bool Initialized() const { return initialized_; }

  Event<> OnFrame;
  Event<> OnPostFrame;
  Event<> OnTick;
  Event<int> OnLevelLoaded;

  static Game* Instance() { return instance_.Get(); }
  static Zelvo::Blackboard& Blackboard();
  static bool DebugMode() { return debugMode_; }

  static const std::string& DebugString() { return debugString_; }
  // Writing puts the text in front of what is there.
  static void SetDebugString(const std::string& text) { debugString_.insert(0, text); }
  static bool DebugClear() { return false; }
  static void SetDebugClear(bool) { debugString_.clear(); }

  template <class T>
  static T* AddManager(const Parameters& parameters = {}) {
    engine::GameObject* root = RootObject();
    if (!root) {
      engine::Log::Error("Game::AddManager: there is no root object");
      return nullptr;
    }
    if (T* existing = FindExact<T>(root)) {
      engine::Log::Warning(ClassNameOf(typeid(T)) + " already exists");
      return existing;
    }
    T* manager = root->AddComponent<T>();
    manager->Initialize(parameters);
    return manager;
  }

  template <class T>
  static T* GetManager() {
    engine::GameObject* root = RootObject();
    return root ? FindExact<T>(root) : nullptr;
  }

  template <class T>
  static void RemoveManager() {
    engine::GameObject* root = RootObject();
    if (!root) return;
    if (T* manager = FindExact<T>(root)) {
      manager->DeInitialize();
      engine::World::Get().DestroyImmediate(manager);
    }
  }

 protected:
  virtual void Setup() {}
  virtual void Initialize() = 0;
  virtual void DeInitialize() = 0;
  virtual void GameUpdate() {}
  virtual void GameLateUpdate() {}
  virtual void GameFixedUpdate() {}
  virtual void GameOnGUI() {}

  static void SetDebugMode(bool value) { debugMode_ = value; }

 private:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnApplicationQuit() override;

  static engine::GameObject* RootObject() {
    Game* g = Instance();
    return g ? g->gameObject() : nullptr;
  }

  // Services are found by their exact class, one of each per root.
  template <class T>
  static T* FindExact(engine::GameObject* root) {
    for (const auto& c : root->components()) {
      const auto& component = *c;  // typeid of a plain reference: no call inside it
      if (typeid(component) == typeid(T) && !c->IsDestroyRequested()) return static_cast<T*>(c.get());
    }
    return nullptr;
  }

  bool initialized_ = false;
  bool started_ = false;  // this root finished its start-up (and holds the place)
  engine::Connection sceneLoaded_;

  static inline engine::Ref<Game> instance_;
  static inline bool created_ = false;
  static inline bool debugMode_ = false;
  static inline std::string debugString_;
};

// A scene component whose first instance lives on across scene loads;
// later instances destroy their own object.
template <class T>
class Singleton : public engine::Component {
 public:
  static T* Instance() { return instance_.Get(); }

 protected:
  // Subclasses that extend the set-up call this first.
  void Awake() override {
    if (instance_) {
      engine::World::Get().Destroy(gameObject());
      return;
    }
    engine::World::Get().DontDestroyOnLoad(gameObject());
    instance_ = static_cast<T*>(this);
  }

 private:
  static inline engine::Ref<T> instance_;
};

}  // namespace Zelvo
