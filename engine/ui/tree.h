#pragma once
// A screen's object tree, written the way it reads: a child under its
// parent, a child carrying one component, a text label, a panel authored
// hidden, a button with its caption, the other controls with their parts
// wired, and a node found again by its path ("Popup/Bones"). Every scene's
// and screen's builder writes its tree with these, once, beside the
// screen's code; tests find the parts by path.

#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/game_object.h"

namespace engine {
class Button;
class Dropdown;
class InputField;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
}  // namespace engine

namespace engine::tree {

// A new object under parent, keeping its local pose; a root when parent is null.
GameObject* Child(GameObject* parent, std::string_view name);

// A new child carrying one component of T, which is returned.
template <class T>
T* Node(GameObject* parent, std::string_view name) {
  return Child(parent, name)->AddComponent<T>();
}

// A child showing a text.
Text* Label(GameObject* parent, std::string_view name, std::string text);

// A panel authored hidden: an inactive child with its group settings and
// its backdrop image. The caller adds how it shows and hides.
GameObject* Panel(GameObject* parent, std::string_view name);

// A button: its image, its caption as a "Text" child, then the button.
Button* ButtonOn(GameObject* parent, std::string_view name, std::string caption);

// A text field: its image, a "Placeholder" label shown while it is empty,
// a "Text" label showing what it holds, then the field.
InputField* InputFieldOn(GameObject* parent, std::string_view name, std::string placeholder);

// A toggle: its image with a "Checkmark" image under it, shown while it is
// on, a "Label" caption, then the toggle (in the group, when given one).
// It is made on, as the engine's toggles are: of a group's, the last one
// made is the one on until the builder sets them.
Toggle* ToggleOn(GameObject* parent, std::string_view name, std::string label, ToggleGroup* group = nullptr);

// A slider: its track image, a "Fill" rectangle and a "Handle" image that
// follow its value, then the slider (0 to 1 until set).
Slider* SliderOn(GameObject* parent, std::string_view name);

// A drop-down list: its image, a "Label" caption showing the chosen
// option, then the list with its options.
Dropdown* DropdownOn(GameObject* parent, std::string_view name, const std::vector<std::string>& options);

// The node at a path of names below root ("Popup/Bones"; empty: root);
// none when a step is missing.
GameObject* Find(const GameObject* root, std::string_view path);

// The first component of T on the node at the path; none when the node or
// the component is missing.
template <class T>
T* Find(const GameObject* root, std::string_view path) {
  GameObject* node = Find(root, path);
  return node ? node->GetComponent<T>() : nullptr;
}

}  // namespace engine::tree
