/*
 * Runs the bone's effects and settles who picks it up. Start hangs the flight effects under the
 * bone and AnimationEnd swaps them for the burst. A pickup ends either in OnTriggerEnter, which
 * reports the picker, or in Take, which is silent; _taken lets just one of them through.
 */
#include "game/match/skills/fake_stickbone.h"

#include "engine/physics/physics.h"
#include "engine/objects/prefab.h"
#include "engine/render/renderer.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/floating.h"
#include "game/foundation/skill_id.h"
#include "game/foundation/used_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/skill_packets.h"

namespace {

// Gives null for an empty template. The copy is switched on explicitly, whatever state the
// template was in.
engine::GameObject* Copy(const engine::Ref<engine::GameObject>& original, engine::Transform* parent) {
  const engine::GameObject* tmpl = original.Get();
  if (!tmpl) return nullptr;
  engine::GameObject* copy = engine::GameObject::Instantiate(*tmpl, parent);
  copy->SetActive(true);
  return copy;
}

// Clearing the reference makes a second Drop harmless.
void Drop(engine::Ref<engine::GameObject>& instance) {
  if (engine::GameObject* go = instance.Get()) engine::Destroy(go);
  instance = {};
}

}  // namespace

void FakeStickbone::Start() {
  flashStartInstance = Copy(flashStart, transform());
  trailInstance = Copy(trail, transform());
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch,
                                       Zelvo::Callback<>::Bind<&FakeStickbone::MatchEnded>(this)));
}

void FakeStickbone::OnTriggerEnter(engine::Collider* other) {
  if (_taken || !other || !other->gameObject()->CompareTag("Player")) return;
  const NetPlayerController* net = other->gameObject()->GetComponentInParent<NetPlayerController>();
  if (!net) return;
  const int picker = net->PlayerNumber();
  if (picker == _playerOwnerID) return;
  // With an owner's dog driven elsewhere, this copy leaves the bone lying until Take. If the dog
  // was not set or is gone, the check passes and this copy decides.
  if (const NetPlayerController* owner = _ownerDog.Get(); owner && !owner->IsPlayer()) return;
  _taken = true;
  const int owner = _playerOwnerID;
  // The number stays 0 until SetThrow gives one; such a bone is still taken and announced here,
  // but nothing is sent.
  if (_number > 0)
    SkillPackets::SendSkillVictims({owner, static_cast<int>(Skill_ID::FAKE_STICKBONE), _number, 0, {picker}});
  engine::Destroy(gameObject());
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerPicksUpFakeStickbone, picker, owner);
}

void FakeStickbone::Take() {
  if (_taken) return;
  _taken = true;
  engine::Destroy(gameObject());
}

void FakeStickbone::AnimationEnd() {
  // An earlier burst goes first, so a repeated call leaves a single one.
  Drop(burstInstance);
  burstInstance = Copy(burst, transform());
  Drop(flashStartInstance);
  Drop(trailInstance);
}

void FakeStickbone::MatchEnded() { gameObject()->SetActive(false); }

engine::GameObject* FakeStickbone::Template() {
  // A Ref rather than a bare pointer: if the template is destroyed, Get gives null and the next
  // call builds another.
  static engine::Ref<engine::GameObject> made;
  if (engine::GameObject* existing = made.Get()) return existing;
  engine::GameObject* root = engine::GameObject::Create("FakeStickbone");
  // The template is kept under the prefab holder, apart from the bones in play.
  root->transform()->SetParent(engine::Prefabs::Holder()->transform(), false);
  auto* bone = root->AddComponent<FakeStickbone>();
  bone->flashStart = engine::Prefabs::Load("Effects/FakeStickBoneFlash");
  bone->trail = engine::Prefabs::Load("Effects/FakeStickBoneTrail");
  bone->burst = engine::Prefabs::Load("Effects/FakeStickBoneBurst");
  auto* trigger = root->AddComponent<engine::SphereCollider>();
  trigger->SetRadius(0.8f);
  trigger->SetIsTrigger(true);
  engine::GameObject* model = engine::GameObject::Create("Bone");
  model->transform()->SetParent(root->transform(), false);
  auto material = std::make_shared<engine::Material>("FakeStickbone");
  material->SetColor("_Color", engine::Color::White());
  material->SetColor("_ColorMask", engine::Color::White());
  model->AddComponent<engine::MeshRenderer>()->sharedMaterial = material;
  model->AddComponent<Floating>();
  made = root;
  return root;
}
