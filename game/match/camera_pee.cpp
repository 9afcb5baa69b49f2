/*
 * Hands the glorp texture to the floor's material and renderer at start, then answers each clear
 * notification with a routine that switches the camera's clear flags for one frame.
 */
#include "game/match/camera_pee.h"

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"

void CameraPee::Start() {
  if (ground) ground->mainTexture = peeTexture;
  if (engine::Renderer* floor = groundRenderer.Get()) {
    floor->SetMaterial(ground);
    floor->SetEnabled(true);
  }
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::ClearRenderTexture,
                                       Zelvo::Callback<>::Bind<&CameraPee::ClearRenderTexture>(this)));
}

void CameraPee::ClearRenderTexture() { StartRoutine(Clear()); }

engine::Routine CameraPee::Clear() {
  if (engine::Camera* camera = gameObject()->GetComponent<engine::Camera>())
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
  co_await engine::NextFrame{};
  // Looked up afresh, since the camera found before the wait may be gone a frame later.
  if (engine::Camera* camera = gameObject()->GetComponent<engine::Camera>())
    camera->clearFlags = engine::CameraClearFlags::Depth;
}
