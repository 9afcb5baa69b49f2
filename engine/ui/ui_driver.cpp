/*
 * Operates controls the way a person would and says why when a person could not. Typing, clearing,
 * toggling, dragging and picking first pass CanReach, which tests the control itself, its object,
 * its graphics and then the canvas groups above it. Changing a control runs its listeners, which
 * may destroy objects, so code after such a call must not assume that the control is still there.
 */
#include "engine/ui/ui_driver.h"

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {

// Walks the group settings from the object up; stops after one that ignores
// its parents. The visitor returns false to stop early.
template <class F>
void ForEachGroup(const GameObject* object, F&& visit) {
  // Starts at the object itself, so the nearest group is visited first. A disabled group is
  // skipped along with its ignoreParentGroups, while an enabled one that ignores its parents is
  // still visited before the walk ends.
  for (const Transform* t = object->transform(); t; t = t->parent()) {
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->enabled()) continue;
      if (!visit(*g)) return;
      if (g->ignoreParentGroups) return;
    }
  }
}

// Children count too: a control whose own image takes no touches can still be reached through a
// label or a handle.
bool TakesTouches(const GameObject* object) {
  for (Graphic* g : object->GetComponentsInChildren<Graphic>())
    if (g->enabled() && g->raycastTarget) return true;
  return false;
}

std::string Named(const Component* c) { return "\"" + c->gameObject()->Name() + "\""; }

}  // namespace

// Alphas multiply on the way up: 0.5 under 0.5 gives 0.25, a single 0 hides everything below it,
// and no group at all gives 1.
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

UiResult UiDriver::CanReach(const Selectable* control) {
  // Must come first, since Named and the checks after it read the control. The first check that
  // fails supplies the reason.
  if (!Object::IsAlive(control)) return UiResult::Refused("the control is gone");
  const std::string name = Named(control);
  if (!control->enabled()) return UiResult::Refused(name + " is switched off");
  if (!control->interactable) return UiResult::Refused(name + " is not interactable");
  const GameObject* go = control->gameObject();
  if (!go->activeInHierarchy()) return UiResult::Refused(name + " is not shown (its object is inactive)");
  if (!TakesTouches(go)) return UiResult::Refused(name + " has no graphic that takes touches");
  UiResult result;
  ForEachGroup(go, [&](const CanvasGroup& g) {
    if (!g.interactable)
      result = UiResult::Refused(name + " lies under " + Named(&g) + ", which is not interactable");
    else if (!g.blocksRaycasts)
      result = UiResult::Refused(name + " lies under " + Named(&g) + ", which lets touches through");
    // Stops at the first group that refuses, so the message names the nearest one and no later
    // group overwrites it.
    return result.ok;
  });
  if (result.ok && EffectiveAlpha(go) <= 0) result = UiResult::Refused(name + " is fully transparent");
  return result;
}

bool UiDriver::Click(const Button* button) {
  if (!IsClickable(button)) return false;
  button->Press();
  return true;
}

// Several objects may share the name; those without a clickable button are passed over and the
// first clickable one is pressed. It returns right after the press, so the lists are not walked on
// after listeners have run.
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

UiResult UiDriver::Type(InputField* field, std::string_view text) {
  if (UiResult r = CanReach(field); !r) return r;
  if (field->readOnly) return UiResult::Refused(Named(field) + " is read-only");
  field->ActivateInputField();
  // Copied before typing, so the message can show what the field held when it took nothing.
  const std::string before = field->text();
  // Refused only when not one character was taken; a text taken in part counts as success. An
  // empty text just puts the field in editing.
  if (!text.empty() && field->Type(text) == 0)
    return UiResult::Refused(Named(field) + " took none of \"" + std::string(text) + "\" (after \"" + before + "\")");
  return {};
}

UiResult UiDriver::Clear(InputField* field) {
  if (UiResult r = CanReach(field); !r) return r;
  if (field->readOnly) return UiResult::Refused(Named(field) + " is read-only");
  field->ActivateInputField();
  field->SetText("");
  return {};
}

UiResult UiDriver::EndEdit(InputField* field) {
  // CanReach is left out here, so a field that was hidden or disabled while being edited can still
  // be ended if it has the focus.
  if (!Object::IsAlive(field)) return UiResult::Refused("the field is gone");
  if (!field->isFocused()) return UiResult::Refused(Named(field) + " is not being edited");
  field->DeactivateInputField();
  return {};
}

UiResult UiDriver::Toggle(engine::Toggle* toggle) {
  if (UiResult r = CanReach(toggle); !r) return r;
  // Success means that the tap was made, not that the value changed: a group that does not allow
  // switching off may keep the toggle on.
  toggle->SetIsOn(!toggle->isOn());
  return {};
}

UiResult UiDriver::DragSlider(Slider* slider, float fraction) {
  if (UiResult r = CanReach(slider); !r) return r;
  slider->SetNormalizedValue(fraction);
  return {};
}

UiResult UiDriver::PickOption(Dropdown* dropdown, int index) {
  if (UiResult r = CanReach(dropdown); !r) return r;
  const int count = static_cast<int>(dropdown->options().size());
  if (index < 0 || index >= count)
    return UiResult::Refused(Named(dropdown) + " has no option " + std::to_string(index) + " (it has " +
                             std::to_string(count) + ")");
  dropdown->Show();
  // The id is taken while the dropdown is surely alive; a listener of SetValue may destroy it, and
  // then Hide must not be called.
  const ObjectId id = dropdown->Id();
  dropdown->SetValue(index);
  if (Object::IsAlive(id)) dropdown->Hide();
  return {};
}

UiResult UiDriver::PickOption(Dropdown* dropdown, std::string_view text) {
  if (UiResult r = CanReach(dropdown); !r) return r;
  const auto& options = dropdown->options();
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].text == text) return PickOption(dropdown, static_cast<int>(i));
  return UiResult::Refused(Named(dropdown) + " has no option \"" + std::string(text) + "\"");
}

// Takes the first object of that name with a Text on or below it. An empty result can mean that
// none was found or that the text is empty.
std::string UiDriver::ReadText(std::string_view objectName) {
  for (GameObject* go : World::Get().AllObjects()) {
    if (!Object::IsAlive(go) || go->Name() != objectName) continue;
    if (Text* t = go->GetComponentInChildren<Text>(true)) return t->text;
  }
  return {};
}

void UiDriver::Step(int frames) {
  // Zero or negative frames do nothing. The current world is looked up anew for each frame.
  for (int i = 0; i < frames; ++i) World::Get().Step();
}

}  // namespace engine
