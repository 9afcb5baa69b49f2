#include "engine/ui/tree.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine::tree {

GameObject* Child(GameObject* parent, std::string_view name) {
  GameObject* go = GameObject::Create(std::string(name));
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

GameObject* Find(const GameObject* root, std::string_view path) {
  if (!root) return nullptr;
  Transform* node = root->transform()->Find(path);
  return node ? node->gameObject() : nullptr;
}

}  // namespace engine::tree
