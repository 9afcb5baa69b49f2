/*
 * Keeps a toggle's state, its graphic and its group in step. Set is the one path for a change: it
 * stores the value, has the group turn the others off through their own Set, then updates the
 * graphic and fires the event. Groups hold handles and filter out toggles that died or moved on.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

namespace engine {

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get(); old && old != group) old->Unregister(this);
  group_ = group;
  if (!group) return;
  group->Register(this);
  if (isOn_ && InGroupRules()) group->NotifyToggleOn(this, true);
}

bool Toggle::InGroupRules() const {
  const ToggleGroup* group = group_.Get();
  return group && group->IsActiveAndEnabled() && IsActiveAndEnabled();
}

void Toggle::OnEnable() { ShowGraphic(); }

void Toggle::OnDestroy() {
  if (ToggleGroup* group = group_.Get()) group->Unregister(this);
}

void Toggle::ShowGraphic() const {
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  // Stored before the group is asked: when the others are turned off, AnyTogglesOn already sees
  // this one on and does not keep them on.
  isOn_ = value;
  if (InGroupRules()) {
    ToggleGroup* group = group_.Get();
    // Turning off the only toggle that is on leaves none, so it is put back on and the event is
    // skipped below.
    if (isOn_ || (!group->AnyTogglesOn() && !group->allowSwitchOff)) {
      isOn_ = true;
      const ObjectId self = Id();
      group->NotifyToggleOn(this, notify);
      // The others' listeners may have taken this toggle away.
      if (!Object::IsAlive(self)) return;
    }
  }
  ShowGraphic();
  if (isOn_ != value) return;  // the group kept it on: nothing changed
  if (notify) onValueChanged.Invoke(isOn_);
}

void ToggleGroup::Register(Toggle* toggle) {
  if (std::none_of(toggles_.begin(), toggles_.end(), [&](const Ref<Toggle>& t) { return t == toggle; }))
    toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return t == toggle || !t; });
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& t : toggles_)
    if (Toggle* toggle = t.Get(); toggle && toggle->group() == this) out.push_back(toggle);
  return out;
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

// Counts toggles by isOn alone, so one on an inactive object is included.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out = Toggles();
  std::erase_if(out, [](const Toggle* t) { return !t->isOn(); });
  return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  // By handle: a handler may destroy a toggle of the group.
  const std::vector<Ref<Toggle>> members = toggles_;
  for (const Ref<Toggle>& ref : members) {
    Toggle* other = ref.Get();
    // Checked afresh at each step, since an earlier handler may have moved or switched off a
    // member.
    if (other && other != toggle && other->group() == this && other->isOn()) other->Set(false, notify);
  }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool allowed = allowSwitchOff;
  // Without this, Set would turn the last toggle back on.
  allowSwitchOff = true;
  const std::vector<Ref<Toggle>> members = toggles_;
  for (const Ref<Toggle>& ref : members)
    if (Toggle* t = ref.Get(); t && t->group() == this) t->Set(false, notify);
  allowSwitchOff = allowed;
}

}  // namespace engine
