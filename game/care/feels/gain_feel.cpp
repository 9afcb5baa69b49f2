/*
 * Turns a base change of three feelings into a random one, hands it to the player record and plays
 * it on the popup's rows. Awake has to run before SetValue, because it fills the row references
 * that the numbers and animations are written through. SetValue draws once and uses that one
 * result for both record and display, so the two agree. Each row that moves gets its own Animate
 * routine, and a delayed Destroy ends the popup.
 */
#include "game/care/feels/gain_feel.h"

#include <cmath>
#include <string>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/game_data.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"

namespace {
// Used both to build the rows and to find them. The order is that of x, y and z in the change, so
// index i means the same feeling throughout.
constexpr const char* kRowNames[3] = {"Love", "Joy", "Discipline"};
}

int Gain_Feel::RoundHalfEven(float value) {
  // The default rounding mode takes halves to the even neighbour.
  return static_cast<int>(std::nearbyint(value));
}

// Every axis draws its own r. With base 10, scaler 1 and r = 1.25 the product 12.5 becomes 12; a
// base of 0 stays 0 whatever is drawn.
engine::Vector3 Gain_Feel::DrawChange(engine::Vector3 base) {
  auto one = [](float b) {
    const float r = engine::Random::Range(1.0f, GlobalVariables::feelRandomMaxMultiplier);
    return static_cast<float>(RoundHalfEven(r * b * GlobalVariables::feelActionsScaler));
  };
  const float love = one(base.x);
  const float joy = one(base.y);
  const float discipline = one(base.z);
  return {love, joy, discipline};
}

std::string Gain_Feel::Label(int value) { return (value >= 0 ? "+" : "") + std::to_string(value); }

engine::GameObject* Gain_Feel::MakeTemplate(engine::Transform* parent) {
  engine::GameObject* root = engine::tree::Child(parent ? parent->gameObject() : nullptr, "Gain_Feel");
  root->SetActive(false);
  for (const char* name : kRowNames) {
    engine::GameObject* row = engine::tree::Child(root, name);
    row->AddComponent<engine::CanvasGroup>();
    engine::tree::Label(row, "Value", "+0");
  }
  // Added last, when the rows its Awake looks for exist.
  root->AddComponent<Gain_Feel>();
  return root;
}

void Gain_Feel::Awake() {
  for (int i = 0; i < 3; ++i) {
    engine::Transform* row = transform()->Find(kRowNames[i]);
    if (!row) {
      // The row's references stay empty, and later code tests them before use, so the other rows
      // still play.
      engine::Log::Warning(std::string("Gain_Feel: no '") + kRowNames[i] + "' row; that change is not shown");
      continue;
    }
    _rows[i].transform = row;
    _rows[i].canvas = row->gameObject()->GetComponent<engine::CanvasGroup>();
    _rows[i].text = row->gameObject()->GetComponentInChildren<engine::Text>(true);
  }
}

void Gain_Feel::SetValue(engine::Vector3 feelsModificationValues) {
  _change = DrawChange(feelsModificationValues);
  if (Data::DataManager* data = Comp::MainGame::dataManager) {
    data->GameData().ChangeInFeels(_change);
  } else {
    engine::Log::Warning("Gain_Feel: no player record; the change is shown but not kept");
  }
  const float values[3] = {_change.x, _change.y, _change.z};
  // Counts only rows that move, so a zero leaves no gap: for (5, 0, -3) love starts at 0 s and
  // discipline at 0.25 s, not 0.5 s.
  int k = 0;
  for (int i = 0; i < 3; ++i) {
    const int v = static_cast<int>(values[i]);
    if (engine::Text* text = _rows[i].text.Get()) text->text = Label(v);
    if (v != 0) StartRoutine(Animate(i, static_cast<float>(k++) * delayFeels));
  }
  engine::World::Get().Destroy(gameObject(), kLifeSeconds);
}

engine::Routine Gain_Feel::Animate(int index, float delay) {
  Row& row = _rows[index];
  // Hidden before the wait, so a row is not seen ahead of its turn. Only the entry loop brings it
  // back, so timeEntry must be above 0.
  if (fadeEntry)
    if (engine::CanvasGroup* canvas = row.canvas.Get()) canvas->SetAlpha(0);
  if (bounceEntry)
    if (engine::Transform* t = row.transform.Get()) t->SetLocalScale(engine::Vector3::Zero());
  if (delay > 0) co_await engine::WaitForSeconds{delay};
  auto drift = [this, &row](float dt) {
    if (engine::Transform* t = row.transform.Get()) t->SetPosition(t->position() + engine::Vector3::Up() * (dt * movementSpeed));
  };
  for (float t = 0; t < timeEntry;) {
    t += engine::Time::DeltaTime();
    const float f = engine::Clamp01(t / timeEntry);
    if (fadeEntry)
      if (engine::CanvasGroup* canvas = row.canvas.Get()) canvas->SetAlpha(f);
    if (bounceEntry)
      if (engine::Transform* tr = row.transform.Get()) tr->SetLocalScale(engine::Vector3::One() * bounceAnimation.Evaluate(f));
    co_await engine::NextFrame{};
  }
  // The drift begins here, after the entry. With the defaults a row takes about 0.3 + 1.5 + 0.4 =
  // 2.2 s after its delay, well within kLifeSeconds.
  for (float t = 0; t < lifeTime;) {
    const float dt = engine::Time::DeltaTime();
    t += dt;
    drift(dt);
    co_await engine::NextFrame{};
  }
  for (float t = 0; t < timeExit;) {
    const float dt = engine::Time::DeltaTime();
    t += dt;
    drift(dt);
    const float f = engine::Clamp01(t / timeExit);
    if (engine::CanvasGroup* canvas = row.canvas.Get()) canvas->SetAlpha(engine::Lerp(1, 0, f));
    if (engine::Transform* tr = row.transform.Get()) tr->SetLocalScale(engine::Vector3::One() * engine::Lerp(1, 1.2f, f));
    co_await engine::NextFrame{};
  }
}
