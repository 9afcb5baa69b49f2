#pragma once
// The home screen's care buttons and the daily-gift button. The home screen
// says whether each activity is available (EnableButton); a served need
// shows a tick and counts down, every frame by itself, to the moment the
// need is due again. The countdown reaching zero changes nothing until the
// home screen refreshes the buttons.

#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/game_object.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/date_time.h"
#include "game/foundation/enum_korvane.h"

// The countdown's text: "26h 5min", "3h", "59min", "42s"; empty when the
// time is not above zero.
std::string CountdownText(Zelvo::TimeSpan remaining);

class HUD_ActivityButton : public engine::Component {
 public:
  engine::MaterialPtr grayScaleMaterial;
  EnumKorvane::DogActivities activityType = EnumKorvane::DogActivities::FOOD;
  engine::Ref<engine::GameObject> notification, tick, timer;
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::Image> activityIcon;  // may be absent
  engine::Ref<engine::Button> iconButton;

  // Available (notification, no timer) or served (tick and countdown). The
  // plain button ignores aux; the gift's reads it.
  virtual void EnableButton(bool enable, bool aux);

  bool Available() const { return available_; }
  engine::Image* ButtonImage() const { return activityButtonImage.Get(); }
  engine::Button* OwnButton() const { return activityButton.Get(); }

 protected:
  void Awake() override;
  void Update() override;
  // The moment the followed need is due; the zero date-time for none.
  virtual Zelvo::DateTime DueTime() const;

  engine::Ref<engine::Image> activityButtonImage;
  engine::Ref<engine::Button> activityButton;
  bool available_ = false;
};

// The daily gift: its countdown runs to the next day of the last gift, and
// while available it shows the crowns (victories) still needed.
class HUD_ActivityGiftButton final : public engine::Cloneable<HUD_ActivityGiftButton, HUD_ActivityButton> {
 public:
  engine::Ref<engine::GameObject> crownsPanel;
  std::vector<engine::Ref<engine::Image>> crowns;
  engine::Ref<engine::Text> crownsText;

  // aux: the crown of a first place just won has landed on the button, so
  // it counts now.
  void EnableButton(bool enable, bool aux) override;

 protected:
  Zelvo::DateTime DueTime() const override;
};

// A care button as the home scene has it, made under parent: its own image
// and button, the badge of a due need, the tick and the countdown of a
// served one, the icon with its second button.
template <class Button>
Button* MakeActivityButton(engine::GameObject* parent, std::string_view name, EnumKorvane::DogActivities type,
                           std::string caption, const engine::MaterialPtr& grey) {
  namespace tree = engine::tree;
  engine::GameObject* go = tree::ButtonOn(parent, name, std::move(caption))->gameObject();
  auto* care = go->AddComponent<Button>();
  care->activityType = type;
  care->grayScaleMaterial = grey;
  care->notification = tree::Child(go, "Notification");
  care->tick = tree::Child(go, "Tick");
  care->tick->SetActive(false);
  care->timer = tree::Child(go, "Timer");
  care->timer->SetActive(false);
  care->timerText = tree::Label(care->timer.Get(), "Text", "");
  care->activityIcon = tree::Node<engine::Image>(go, "Icon");
  care->iconButton = tree::ButtonOn(go, "IconButton", "");
  return care;
}
