/*
 * Passes the engine's callbacks on to the overridable hooks, letting Awake and Start through
 * unconditionally and the others only while the flag is set.
 */
#include "framework/core/manager.h"

namespace Zelvo {

// An override that neither calls this nor sets the flag itself gets no frame hooks.
void Manager::Initialize(const Parameters&) { initialized_ = true; }
void Manager::DeInitialize() { initialized_ = false; }

void Manager::Awake() { ManagerAwake(); }
void Manager::Start() { ManagerStart(); }
void Manager::Update() {
  if (initialized_) ManagerUpdate();
}
void Manager::LateUpdate() {
  if (initialized_) ManagerLateUpdate();
}
void Manager::FixedUpdate() {
  if (initialized_) ManagerFixedUpdate();
}
void Manager::OnApplicationPause(bool paused) {
  if (initialized_) ManagerPause(paused);
}
void Manager::OnApplicationQuit() {
  if (initialized_) ManagerQuit();
}
void Manager::OnPostRender() {
  if (initialized_) PostRender();
}
void Manager::OnDestroy() {
  if (initialized_) DeInitialize();
}

}  // namespace Zelvo
