/*
 * Builds the object trees of screens and finds their nodes again. Each control builder makes a
 * child with a background image, creates the parts under it, then adds the control component and
 * points it at those parts. All of them go through Child, so a null parent makes a root.
 */
#include "engine/ui/tree.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace engine::tree {

GameObject* Child(GameObject* parent, std::string_view name) {
  GameObject* go = GameObject::Create(std::string(name));
  // The false keeps the local pose: a new child of a parent at (5, 0, 0) lands at (5, 0, 0), not
  // at the origin.
  if (parent) go->transform()->SetParent(parent->transform(), false);
  return go;
}

Text* Label(GameObject* parent, std::string_view name, std::string text) {
  Text* label = Node<Text>(parent, name);
  label->text = std::move(text);
  return label;
}

GameObject* Panel(GameObject* parent, std::string_view name) {
  GameObject* go = Child(parent, name);
  // Switched off first, so the components are added to an object that is already inactive.
  go->SetActive(false);
  go->AddComponent<CanvasGroup>();
  go->AddComponent<Image>();
  return go;
}

Button* ButtonOn(GameObject* parent, std::string_view name, std::string caption) {
  GameObject* go = Child(parent, name);
  go->AddComponent<Image>();
  Label(go, "Text", std::move(caption));
  return go->AddComponent<Button>();
}

InputField* InputFieldOn(GameObject* parent, std::string_view name, std::string placeholder) {
  GameObject* go = Child(parent, name);
  go->AddComponent<Image>();
  Text* hint = Label(go, "Placeholder", std::move(placeholder));
  Text* text = Node<Text>(go, "Text");
  auto* field = go->AddComponent<InputField>();
  field->placeholder = hint;
  field->textComponent = text;
  return field;
}

Toggle* ToggleOn(GameObject* parent, std::string_view name, std::string label, ToggleGroup* group) {
  GameObject* go = Child(parent, name);
  go->AddComponent<Image>();
  auto* check = Node<Image>(go, "Checkmark");
  Label(go, "Label", std::move(label));
  auto* toggle = go->AddComponent<Toggle>();
  toggle->graphic = check;
  // A new toggle is on, so joining an active group turns off the member that was on. That member's
  // check mark follows because its graphic was wired when it was built.
  if (group) toggle->SetGroup(group);
  return toggle;
}

Slider* SliderOn(GameObject* parent, std::string_view name) {
  GameObject* go = Child(parent, name);
  go->AddComponent<Image>();
  auto* fill = Node<RectTransform>(go, "Fill");
  // The fill takes no touches, so it does not count as a touch target for the slider.
  fill->gameObject()->AddComponent<Image>()->raycastTarget = false;
  GameObject* handle = Child(go, "Handle");
  handle->AddComponent<Image>();
  auto* slider = go->AddComponent<Slider>();
  slider->fillRect = fill;
  slider->handleRect = handle->AddComponent<RectTransform>();
  // Runs once both rectangles are set, so that fill and handle match the starting value.
  slider->UpdateVisuals();
  return slider;
}

Dropdown* DropdownOn(GameObject* parent, std::string_view name, const std::vector<std::string>& options) {
  GameObject* go = Child(parent, name);
  go->AddComponent<Image>();
  Text* caption = Node<Text>(go, "Label");
  auto* dropdown = go->AddComponent<Dropdown>();
  // Wired before the options arrive; with "English" and "Spanish" the caption reads "English"
  // without a pick.
  dropdown->captionText = caption;
  dropdown->AddOptions(options);
  return dropdown;
}

// A null root gives null, so a lookup can be made on the result of another that found nothing.
GameObject* Find(const GameObject* root, std::string_view path) {
  if (!root) return nullptr;
  Transform* node = root->transform()->Find(path);
  return node ? node->gameObject() : nullptr;
}

}  // namespace engine::tree
