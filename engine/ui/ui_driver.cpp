#include "engine/ui/ui_driver.h"

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"

namespace engine {

namespace {

// Walks the group settings from the object up; stops after one that ignores
// its parents. The visitor returns false to stop early.
template <class F>
void ForEachGroup(const GameObject* object, F&& visit) {
  for (const Transform* t = object->transform(); t; t = t->parent()) {
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!visit(*g)) return;
      if (g->ignoreParentGroups) return;
    }
  }
}

bool TakesTouches(const GameObject* object) {
  for (Graphic* g : object->GetComponentsInChildren<Graphic>())
    if (g->enabled() && g->raycastTarget) return true;
  return false;
}

template <class T>
T* FirstOnNamed(std::string_view objectName) {
  for (GameObject* go : World::Get().AllObjects()) {
    if (!Object::IsAlive(go) || go->IsDestroyRequested() || go->Name() != objectName) continue;
    if (T* c = go->GetComponent<T>()) return c;
  }
  return nullptr;
}

}  // namespace

float UiDriver::EffectiveAlpha(const GameObject* object) {
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    alpha *= g.alpha();
    return true;
  });
  return alpha;
}

bool UiDriver::IsShown(const GameObject* object) {
  return Object::IsAlive(object) && object->activeInHierarchy() && EffectiveAlpha(object) > 0;
}

bool UiDriver::IsClickable(const Button* button) {
  if (!Object::IsAlive(button) || !button->enabled() || !button->interactable) return false;
  const GameObject* go = button->gameObject();
  if (!go->activeInHierarchy() || !TakesTouches(go)) return false;
  bool reachable = true;
  ForEachGroup(go, [&](const CanvasGroup& g) {
    reachable = g.interactable && g.blocksRaycasts;
    return reachable;
  });
  return reachable && EffectiveAlpha(go) > 0;
}

bool UiDriver::Click(const Button* button) {
  if (!IsClickable(button)) return false;
  button->Press();
  return true;
}

bool UiDriver::Click(std::string_view objectName) {
  for (GameObject* go : World::Get().AllObjects()) {
    if (!Object::IsAlive(go) || go->Name() != objectName) continue;
    for (Button* b : go->GetComponents<Button>())
      if (IsClickable(b)) {
        b->Press();
        return true;
      }
  }
  return false;
}

Button* UiDriver::FindButton(std::string_view objectName) { return FirstOnNamed<Button>(objectName); }

std::string UiDriver::ReadText(std::string_view objectName) {
  for (GameObject* go : World::Get().AllObjects()) {
    if (!Object::IsAlive(go) || go->Name() != objectName) continue;
    if (Text* t = go->GetComponentInChildren<Text>(true)) return t->text;
  }
  return {};
}

void UiDriver::Step(int frames) {
  for (int i = 0; i < frames; ++i) World::Get().Step();
}

}  // namespace engine
