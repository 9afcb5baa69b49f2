#pragma once
// Toggles and toggle groups.
//
// A toggle's onValueChanged fires on every change of isOn, whoever makes
// it: a person's tap (UiDriver::Toggle), code (SetIsOn) or its group turning
// it off; SetIsOnWithoutNotify changes it silently, and setting the value it
// already has fires nothing. Its graphic (the check mark) is enabled exactly
// while it is on.
//
// In a group (while the group and the toggle are active and enabled) at
// most one toggle is on: a toggle turned on turns the group's others off,
// each firing its own event before the one turned on fires; and, unless the
// group allows switching off, the toggle that is on stays on when asked to
// turn off (a person's tap on it changes nothing).

#include <vector>

#include "engine/objects/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class ToggleGroup;

class Toggle final : public Cloneable<Toggle, Selectable> {
 public:
  UiEvent<bool> onValueChanged;
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const { return group_.Get(); }
  // Joins the group (leaving the one before); none leaves it. A toggle that
  // is on and joins turns the group's others off.
  void SetGroup(ToggleGroup* group);

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  void ShowGraphic() const;
  bool InGroupRules() const;

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

class ToggleGroup final : public Cloneable<ToggleGroup> {
 public:
  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  // The live toggles of the group that are on, in the order they joined.
  std::vector<Toggle*> ActiveToggles() const;
  // Turns every toggle of the group off, each with its event.
  void SetAllTogglesOff(bool notify = true);
  // The live toggles of the group, in the order they joined.
  std::vector<Toggle*> Toggles() const;

 private:
  friend class Toggle;
  void Register(Toggle* toggle);
  void Unregister(Toggle* toggle);
  // Turns every other toggle off (each with its event when notify).
  void NotifyToggleOn(Toggle* toggle, bool notify);

  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
