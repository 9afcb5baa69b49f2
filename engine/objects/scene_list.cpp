/*
 * Holds a world's scenes and switches between them. LoadScene and LoadSceneAsync just note a
 * request; the frame loop later calls LoadPending and AdvanceAsyncLoads, and both end in Load,
 * which puts the new scene in place, destroys the old roots, runs the builder and raises the
 * signal. Build indexes are positions in build_, which only grows, so a stored request's index
 * stays valid.
 */
#include "engine/objects/scene_list.h"

#include <algorithm>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"

namespace engine {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  if (!world_) return out;
  for (GameObject* go : world_->AllObjects())
    if (go->scene() == this && !go->transform()->parent()) out.push_back(go);
  return out;
}

// An active scene must exist from the start: World::NewObject puts each new object in it, and
// ActiveScene dereferences active_ unchecked. The persistent scene is a member outside scenes_, so
// Load's swap of that list leaves it alone.
SceneList::SceneList(World& world) : world_(world) {
  persistent_.world_ = &world;
  persistent_.name_ = "DontDestroyOnLoad";
  persistent_.loaded_ = true;
  auto first = std::make_unique<Scene>();
  first->world_ = &world;
  first->name_ = "Untitled";
  first->loaded_ = true;
  active_ = first.get();
  scenes_.push_back(std::move(first));
}

int SceneList::AddSceneToBuild(std::string name, SceneBuilder builder) {
  build_.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(build_.size()) - 1;
}

std::string SceneList::SceneNameAt(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) return {};
  return build_[static_cast<std::size_t>(buildIndex)].name;
}

// Duplicate names are accepted when added, and the first match wins here, so a later scene of the
// same name can be loaded by index only.
int SceneList::BuildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < build_.size(); ++i)
    if (build_[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {
void NotInBuild(std::string_view name) {
  Log::Error("Scene '" + std::string(name) +
             "' couldn't be loaded because it has not been added to the build settings");
}
}  // namespace

bool SceneList::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    NotInBuild(name);
    return false;
  }
  return LoadScene(index);
}

bool SceneList::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded because it is not in the build settings");
    return false;
  }
  // There is one slot: asking for scene 1 and then 2 before the load runs loads only 2.
  pendingLoad_ = buildIndex;
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneList::LoadSceneAsync(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    NotInBuild(name);
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  op->buildIndex_ = index;
  asyncLoads_.push_back(op);
  return op;
}

void SceneList::LoadPending() {
  // The slot is emptied before Load runs, so a LoadScene called by a hook or builder stays as a
  // new request.
  if (pendingLoad_) Load(*std::exchange(pendingLoad_, std::nullopt));
}

void SceneList::AdvanceAsyncLoads() {
  if (asyncLoads_.empty()) return;
  // Each load advances once per frame; the first allowed one at 0.9 switches.
  std::vector<std::shared_ptr<SceneLoadOperation>> loads = asyncLoads_;
  // The loop walks a copy because the erase below shrinks asyncLoads_, and code run by Load may
  // start further loads.
  for (auto& op : loads) {
    if (op->done_) continue;
    if (op->progress_ < 0.9f) {
      // With loadFrames_ at 3 each call adds 0.3, giving 0.3, 0.6, 0.9. The continue puts the
      // switch on the fourth call at the earliest.
      op->progress_ = std::min(0.9f, op->progress_ + 0.9f / static_cast<float>(loadFrames_));
      continue;
    }
    if (!op->allowSceneActivation) continue;
    std::erase(asyncLoads_, op);
    Load(op->buildIndex_);
    op->progress_ = 1.0f;
    op->done_ = true;
    break;
  }
}

void SceneList::Load(int buildIndex) {
  // The new scene is active before the old one is torn down, so objects that
  // OnDestroy hooks create meanwhile belong to a scene that lives on.
  auto scene = std::make_unique<Scene>();
  const auto& entry = build_[static_cast<std::size_t>(buildIndex)];
  scene->world_ = &world_;
  scene->name_ = entry.name;
  scene->path_ = "Scenes/" + entry.name;
  scene->buildIndex_ = buildIndex;
  Scene* next = scene.get();
  // The old scenes are kept alive through the teardown, as dying objects still point to them.
  std::vector<std::unique_ptr<Scene>> old = std::exchange(scenes_, {});
  scenes_.push_back(std::move(scene));
  active_ = next;
  // Every root outside the persistent scene dies with its tree. Objects
  // stay in memory until the load returns, so the list cannot dangle.
  for (GameObject* go : world_.AllObjects()) {
    if (!Object::IsAlive(go)) continue;  // destroyed with an earlier root's tree
    if (go->scene() != &persistent_ && go->scene() != next && !go->transform()->parent())
      world_.DestroyImmediate(go);
  }
  for (auto& s : old) s->loaded_ = false;
  old.clear();
  SceneBuilder builder = entry.builder;  // a builder may add scenes to the build
  if (builder) builder(*active_);
  // Set after the builder, which therefore sees isLoaded() false, while SceneLoaded handlers see
  // true.
  active_->loaded_ = true;
  sceneLoaded_.Raise(*active_);
}

// Takes a child as well as a root: the walk starts at the root and marks every object below it.
void SceneList::DontDestroyOnLoad(GameObject* object) {
  if (!Object::IsAlive(object)) return;
  std::vector<Transform*> stack{object->transform()->root()};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->scene_ = &persistent_;
    for (Transform* c : t->children()) stack.push_back(c);
  }
}

}  // namespace engine
