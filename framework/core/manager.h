#pragma once
// Base of every service: a component on the root object, configured by an
// untyped list of parameters, whose frame hooks run only while initialised.

#include <any>
#include <string>
#include <vector>

#include "engine/objects/component.h"

namespace Zelvo {

using Parameters = std::vector<std::any>;

class Manager : public engine::Component {
 public:
  // A free label; the framework never reads it.
  std::string Name;

  bool Initialized() const { return initialized_; }

  virtual void Initialize(const Parameters& parameters);
  virtual void DeInitialize();

 protected:
  virtual void ManagerAwake() {}
  virtual void ManagerStart() {}
  virtual void ManagerUpdate() {}
  virtual void ManagerLateUpdate() {}
  virtual void ManagerFixedUpdate() {}
  virtual void ManagerOnGUI() {}
  virtual void ManagerPause(bool /*paused*/) {}
  virtual void ManagerQuit() {}
  virtual void PostRender() {}

  // For services that keep or drop the flag themselves.
  void SetInitialized(bool value) { initialized_ = value; }

 private:
  void Awake() final;
  void Start() final;
  void Update() final;
  void LateUpdate() final;
  void FixedUpdate() final;
  void OnApplicationPause(bool paused) final;
  void OnApplicationQuit() final;
  void OnPostRender() final;
  void OnDestroy() final;

  bool initialized_ = false;
};

}  // namespace Zelvo
