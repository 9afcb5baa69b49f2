/*
 * Leads the player through the adoption as a chain of screens, where closing one opens the next.
 * The name lives in the input field from the proposal to the farewell, and later screens read it
 * from there again. Close4thScreen sends it to the backend and Enable5thScreen receives the
 * answer, which either starts the celebration or reopens the name panel. Apart from the screens,
 * Update moves the camera every frame: a dog target draws it to the dog, and clearing the target
 * sends it home. BuildAdoptionCeremony makes the panels and buttons and connects them to these
 * steps.
 */
#include "game/screens/hud_dog_adopted_panel.h"

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/hud_sound_manager.h"
#include "game/screens/screen_texts.h"
#include "wire/player_name.h"

namespace {

namespace tree = engine::tree;
using DogSex = EnumKorvane::DogSex;
using ScreenTexts::ReplaceAll;
using ScreenTexts::Text;

// Passed as the fallback for the ceremony's own texts, so a missing one is visible on the screen.
constexpr const char* kMissing = "String not available on excel";

std::string Adopt(std::string_view id) { return Text(id, kMissing); }

// Called only for a name that failed the check. Problems without a case of their own get the
// message about forbidden characters.
std::string RuleText(wire::NameProblem problem) {
  switch (problem) {
    case wire::NameProblem::kEmpty: return Text("CEREMONY_NAME_EMPTY", "Give your dog a name.");
    case wire::NameProblem::kTooLong: return Text("CEREMONY_NAME_TOO_LONG", "A name has at most 16 letters.");
    default: return Text("CEREMONY_NAME_INVALID", "A name cannot hold \"<\", \">\" or control characters.");
  }
}

// Writes out only after all three entries have proved to be numbers, so a failed read leaves it as
// it was. [0, 0.6, 1.6] becomes x 0, y 0.6, z 1.6.
bool ReadVector(const nlohmann::json& json, const char* key, engine::Vector3& out) {
  if (!json.contains(key)) return false;
  const auto& v = json[key];
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& n : v)
    if (!n.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

// Zero and negative speeds are refused: with zero the camera would stand still, and a negative one
// would drive it away from its goal.
bool ReadSpeed(const nlohmann::json& json, const char* key, float& out) {
  if (!json.contains(key) || !json[key].is_number() || json[key].get<float>() <= 0) return false;
  out = json[key].get<float>();
  return true;
}

}  // namespace

CeremonyCamera ShippedCeremonyCamera() {
  CeremonyCamera camera;
  const std::optional<std::string> text = engine::Assets::LoadText("Screens/Shelter.json");
  // With exceptions switched off, malformed text gives a discarded value. Like the null value for
  // a missing file, it is no object, so both cases end at the defaults.
  const nlohmann::json json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  const nlohmann::json* c = json.is_object() && json.contains("ceremonyCamera") ? &json["ceremonyCamera"] : nullptr;
  // Filled field by field and returned only when all four values were read. After a failure the
  // untouched defaults are returned instead, never a mixture of the two.
  CeremonyCamera read;
  if (!c || !c->is_object() || !ReadVector(*c, "offset", read.offset) ||
      !ReadVector(*c, "lookAtOffset", read.lookAtOffset) || !ReadSpeed(*c, "speedMovement", read.speedMovement) ||
      !ReadSpeed(*c, "speedRotation", read.speedRotation)) {
    engine::Log::Warning("HUD_DogAdoptedPanel: Screens/Shelter.json has no usable ceremony camera; the defaults are used");
    return camera;
  }
  return read;
}

void HUD_DogAdoptedPanel::Awake() {
  // OnEnable invokes the first screen by this name, so the two strings must stay the same.
  RegisterMethod("Enable1stScreen", [this] { Enable1stScreen(); });
}

void HUD_DogAdoptedPanel::OnEnable() {
  // A flag left over from an earlier showing would make AcceptName and Close4thScreen ignore their
  // buttons.
  _waitingForName = false;
  Invoke("Enable1stScreen", 0.5f);
  if (engine::ParticleSystem* p = celebrationParticles.Get()) p->Play();
}

// Empty without a backend client, in which case the player's name simply drops out of the texts.
std::string HUD_DogAdoptedPanel::PlayerName() const {
  const Net::GameSparksManager* online = MatchOnline::Manager();
  return online ? online->DisplayName() : std::string();
}

std::string HUD_DogAdoptedPanel::FieldText() const {
  const engine::InputField* f = field.Get();
  return f ? f->text() : std::string();
}

void HUD_DogAdoptedPanel::Enable1stScreen() {
  ScreenTexts::Set(congratsText, ReplaceAll(Adopt("DOG_CENTER_ADOPT_001"), "<playername>", PlayerName()));
  ScreenTexts::Show(screen1);
  engine::Camera* camera = engine::Camera::main();
  _cameraTransform = camera ? camera->transform() : nullptr;
  if (engine::Transform* t = _cameraTransform.Get()) {
    // Update returns the camera to this pose after the fifth screen. It is taken before a dog
    // target is set, because from then on Update moves the camera away.
    _originalPosition = t->position();
    _originalRotation = t->rotation();
  }
  // Emptied first, so that a dog from an earlier ceremony is not followed when the menu shows none
  // now.
  _dogTarget = {};
  _dogLookAtTarget = {};
  if (HUD_MainMenu* menu = mainMenu.Get())
    if (DogAnimator* dog = menu->GetCurrentDogAnimator()) {
      _dogTarget = dog->transform();
      // A dog without a head transform is looked at by its own position.
      _dogLookAtTarget = dog->headTransform.Get() ? dog->headTransform : engine::Ref<engine::Transform>(dog->transform());
    }
  // The ceremony goes on all the same: without a target the camera's goal is the pose it started
  // from.
  if (!_dogTarget.Get()) engine::Log::Warning("HUD_DogAdoptedPanel: the home screen shows no dog for the camera to look at");
}

void HUD_DogAdoptedPanel::Close1stScreen() {
  ScreenTexts::FadeOut(screen1);
  Enable2ndScreen();
}

void HUD_DogAdoptedPanel::Enable2ndScreen() { ScreenTexts::Show(genderPanel); }

void HUD_DogAdoptedPanel::SetDogSex(int sex) {
  // Any other number gives UNDEFINED. The texts test only for BOY and so use the female wording
  // for it, while the backend is sent UNDEFINED itself.
  _selectedSex = sex == 0 ? DogSex::BOY : sex == 1 ? DogSex::GIRL : DogSex::UNDEFINED;
  ScreenTexts::FadeOut(genderPanel);
  Enable3rdScreen();
}

// Proposes a name that fits the chosen sex, so the sex must be set first. Without a list entry or
// a text for it, the dog's number is proposed: dog 7 would be offered as "7".
void HUD_DogAdoptedPanel::Enable3rdScreen() {
  const HUD_MainMenu* menu = mainMenu.Get();
  const DogInfo* dog = menu && menu->dogList ? menu->dogList->GetDog(_currentDogID) : nullptr;
  std::string proposed = std::to_string(_currentDogID);
  if (dog) {
    const std::string& id = _selectedSex == DogSex::BOY ? dog->placeHolder_Male : dog->placeholder_Female;
    proposed = Text(id, std::to_string(_currentDogID));
  }
  if (engine::InputField* f = field.Get()) f->SetText(proposed);
  const bool boy = _selectedSex == DogSex::BOY;
  ScreenTexts::Set(screen3Text, ReplaceAll(Adopt(boy ? "DOG_CENTER_ADOPT_004_M" : "DOG_CENTER_ADOPT_004_F"), "<dogname>",
                                           proposed) +
                                    "\n" + Adopt("DOG_CENTER_ADOPT_005") + "\n" + Adopt("DOG_CENTER_ADOPT_006"));
  ScreenTexts::Set(nameRefusalText, "");
  ScreenTexts::Show(namePanel);
}

void HUD_DogAdoptedPanel::AcceptName() {
  // While an answer is awaited the field has to keep the name that was sent, since the later
  // screens read it again.
  if (_waitingForName) return;
  // The rule the backend holds a name to: a name it would refuse is not sent.
  const wire::CheckedName checked = wire::CheckName(FieldText());
  if (!checked.ok()) {
    ScreenTexts::Set(nameRefusalText, RuleText(checked.problem));
    return;
  }
  // The checked form goes back into the field, because the confirmation and the request both take
  // the name from there.
  if (engine::InputField* f = field.Get()) f->SetText(checked.name);
  ScreenTexts::Set(nameRefusalText, "");
  ScreenTexts::FadeOut(namePanel);
  Enable4thScreen();
}

void HUD_DogAdoptedPanel::Enable4thScreen() {
  const std::string name = FieldText();
  ScreenTexts::Set(screen4Text, ReplaceAll(Adopt("DOG_CENTER_ADOPT_007"), "<dogname>", name) + "\n" +
                                    ReplaceAll(ReplaceAll(Adopt("DOG_CENTER_ADOPT_008"), "<dogname>", name),
                                               "<playername>", PlayerName()));
  ScreenTexts::Show(screen4);
}

void HUD_DogAdoptedPanel::Close4thScreen() {
  // A second press while the request is under way would send the name twice.
  if (_waitingForName) return;
  ScreenTexts::FadeOut(screen4);
  Net::GameSparksManager* online = MatchOnline::Manager();
  if (!online) {
    engine::Log::Error("HUD_DogAdoptedPanel: no backend client to name the dog with");
    // Having no client counts as a refusal, so the player returns to the name panel and is not
    // left without a screen.
    Enable5thScreen(false);
    return;
  }
  // The celebration waits for the backend's answer.
  _waitingForName = true;
  // The waiting flag is already set at this point. If the answer came during the call itself,
  // Enable5thScreen would clear the flag and it would stay cleared.
  online->ChangeDogName(_currentDogID, FieldText(), _selectedSex,
                        engine::Delegate<bool>(this, [this](bool ok) { Enable5thScreen(ok); }));
}

// Reached only after the name was taken. The menu and its sounds may be absent, and the
// celebration event is raised even then.
void HUD_DogAdoptedPanel::Celebrate() {
  ++_celebrations;
  if (engine::ParticleSystem* p = celebrationParticles.Get()) p->Play();
  HUD_MainMenu* menu = mainMenu.Get();
  if (menu)
    if (HUD_SoundManager* sounds = menu->hudSoundManager.Get()) sounds->PlayAdoption(true);
  Zelvo::Raise(UsedEvents::Animation_Celebration);
  if (menu) menu->RefreshDogInfo();
}

void HUD_DogAdoptedPanel::Enable5thScreen(bool result) {
  // Cleared before the result is looked at, so that the buttons work again after a refusal too.
  _waitingForName = false;
  engine::Log::Info(std::string("HUD_DogAdoptedPanel: the name change was ") + (result ? "taken" : "refused"));
  if (!result) {
    // The dog keeps no new name: back to the name's screen, to try again.
    ScreenTexts::Set(nameRefusalText,
                     Text("CEREMONY_NAME_REFUSED", "The name could not be saved. Check it and try again."));
    // The panel is shown directly and not through Enable3rdScreen, which would replace the
    // player's name with the proposal and wipe the refusal just written.
    ScreenTexts::Show(namePanel);
    return;
  }
  Celebrate();
  const std::string name = FieldText();
  const bool boy = _selectedSex == DogSex::BOY;
  ScreenTexts::Set(screen5Text, ReplaceAll(Adopt("DOG_CENTER_ADOPT_009"), "<dogname>", name) + "\n" +
                                    ReplaceAll(Adopt(boy ? "DOG_CENTER_ADOPT_010_M" : "DOG_CENTER_ADOPT_010_F"),
                                               "<dogname>", name));
  ScreenTexts::Show(screen5);
}

void HUD_DogAdoptedPanel::Close5thScreen() {
  ScreenTexts::FadeOut(screen5);
  Enable6thScreen();
  // Without a target, Update glides back to the stored pose while the farewell is on the screen.
  _dogTarget = {};
  _dogLookAtTarget = {};
}

void HUD_DogAdoptedPanel::Enable6thScreen() {
  ScreenTexts::Set(screen6Text, ReplaceAll(ReplaceAll(Adopt("DOG_CENTER_ADOPT_011"), "<dogname>", FieldText()),
                                           "<playername>", PlayerName()));
  ScreenTexts::Show(screen6);
}

void HUD_DogAdoptedPanel::Close6thScreen() {
  ScreenTexts::FadeOut(screen6);
  ScreenTexts::FadeOut(_panel);
  HUD_MainMenu* menu = mainMenu.Get();
  if (menu) menu->ShowNavigation(true);
  // The home screen is opened below without waiting for this answer. Without a client the refresh
  // is skipped and the ceremony still closes.
  if (Net::GameSparksManager* online = MatchOnline::Manager())
    online->RefreshPlayerData(engine::Delegate<bool>(this, [this](bool ok) { DataRefreshed(ok); }));
  if (menu) {
    menu->ShowPlayerData(true);
    menu->NavigationOnClickHome();
  }
}

void HUD_DogAdoptedPanel::DataRefreshed(bool result) {
  // After a failed refresh neither coin event is raised.
  if (!result) return;
  Zelvo::Raise(UsedEvents::AddSoftCoins, -1);
  Zelvo::Raise(UsedEvents::AddHardCoins, -1);
}

void HUD_DogAdoptedPanel::Update() {
  engine::Transform* camera = _cameraTransform.Get();
  // Until Enable1stScreen has found a main camera there is nothing to move.
  if (!camera) return;
  const float dt = engine::Time::DeltaTime();
  const engine::Transform* dog = _dogTarget.Get();
  // The offset is measured along the dog's own right and forward but the world's up. With the
  // default values the goal lies 1.6 in front of the dog and 0.6 above its position, whichever way
  // it faces.
  const engine::Vector3 goal =
      dog ? dog->position() + dog->forward() * offset.z + engine::Vector3::Up() * offset.y + dog->right() * offset.x
          : _originalPosition;
  engine::Vector3 d = goal - camera->position();
  // Farther than 1 away the camera moves at full speed, and nearer its step shrinks with the
  // distance, so it settles softly. At speed 2 and a frame of 0.02 seconds, a distance of 5 gives
  // a step of 0.04 and a distance of 0.5 gives 0.02.
  if (d.Magnitude() > 1) d = d.Normalized();
  const engine::Quaternion before = camera->rotation();
  camera->SetPosition(camera->position() + d * dt * speedMovement);
  if (!dog) {
    // Turns by a share of the angle that is left: 0.02 seconds at speed 3 is 6 percent, so the
    // turn slows towards its end.
    camera->SetRotation(engine::Slerp(before, _originalRotation, dt * speedRotation));
    return;
  }
  const engine::Transform* head = _dogLookAtTarget.Get();
  // Measured from the position just set, so the view is aimed from where the camera now stands.
  const engine::Vector3 forward = (head ? head->position() : dog->position()) + lookAtOffset - camera->position();
  // A camera exactly at the point it looks at has no direction to turn to, so it keeps its
  // rotation.
  if (forward.SqrMagnitude() > 0)
    camera->SetRotation(engine::Slerp(before, engine::LookRotation(forward, engine::Vector3::Up()), dt * speedRotation));
}

// Both the panel and the menu must exist, as they are used without a check. Returns the component,
// which sits on the panel's own object.
HUD_DogAdoptedPanel* BuildAdoptionCeremony(PanelFade* adoptedPanel, HUD_MainMenu* mainMenu, const PanelMaker& panels,
                                           const CeremonyCamera& camera) {
  engine::GameObject* root = adoptedPanel->gameObject();
  auto* c = root->AddComponent<HUD_DogAdoptedPanel>();
  c->_panel = adoptedPanel;
  c->mainMenu = mainMenu;
  c->offset = camera.offset;
  c->lookAtOffset = camera.lookAtOffset;
  c->speedMovement = camera.speedMovement;
  c->speedRotation = camera.speedRotation;
  c->celebrationParticles = tree::Node<engine::ParticleSystem>(root, "Confetti");
  if (engine::ParticleSystem* p = c->celebrationParticles.Get()) {
    // OnEnable and Celebrate start the confetti themselves, and without a loop each burst ends by
    // itself.
    p->main.playOnAwake = false;
    p->main.loop = false;
  }
  // Makes one panel with its label and leaves it inactive, so no screen is seen before its step
  // shows it. The label is handed back through the reference.
  auto screen = [&](const char* name, engine::Ref<engine::Text>& text) {
    engine::GameObject* go = tree::Panel(root, name);
    PanelFade* fade = panels(go);
    text = tree::Label(go, "Text", "");
    go->SetActive(false);
    return fade;
  };
  auto button = [](PanelFade* panel, const char* name, std::string caption, HUD_DogAdoptedPanel* owner,
                   std::function<void()> call) {
    tree::ButtonOn(panel->gameObject(), name, std::move(caption))->onClick.AddListener(owner, name, std::move(call));
  };
  // Kept only in this function: the question is written once below, while the other labels are
  // rewritten as the ceremony runs.
  engine::Ref<engine::Text> genderText;
  c->screen1 = screen("Congratulations", c->congratsText);
  button(c->screen1.Get(), "Next", Text("CEREMONY_NEXT", "Next"), c, [c] { c->Close1stScreen(); });
  c->genderPanel = screen("Sex", genderText);
  if (engine::Text* t = genderText.Get()) t->text = Text("CEREMONY_SEX", "Is your dog a boy or a girl?");
  // 0 and 1 are the numbers SetDogSex turns into BOY and GIRL.
  button(c->genderPanel.Get(), "Boy", Text("CEREMONY_BOY", "Boy"), c, [c] { c->SetDogSex(0); });
  button(c->genderPanel.Get(), "Girl", Text("CEREMONY_GIRL", "Girl"), c, [c] { c->SetDogSex(1); });
  c->namePanel = screen("Name", c->screen3Text);
  engine::GameObject* name = c->namePanel.Get()->gameObject();
  c->field = tree::InputFieldOn(name, "Field", "");
  c->nameRefusalText = tree::Label(name, "Refusal", "");
  button(c->namePanel.Get(), "Accept", Text("CEREMONY_ACCEPT", "Accept"), c, [c] { c->AcceptName(); });
  c->screen4 = screen("Confirmation", c->screen4Text);
  button(c->screen4.Get(), "Next", Text("CEREMONY_NEXT", "Next"), c, [c] { c->Close4thScreen(); });
  c->screen5 = screen("Celebration", c->screen5Text);
  button(c->screen5.Get(), "Next", Text("CEREMONY_NEXT", "Next"), c, [c] { c->Close5thScreen(); });
  c->screen6 = screen("Farewell", c->screen6Text);
  button(c->screen6.Get(), "Close", Text("CEREMONY_CLOSE", "Let's play"), c, [c] { c->Close6thScreen(); });

  // The hook stays with the menu and may be called later, so it holds a reference that is checked
  // at the call, not a bare pointer.
  engine::Ref<HUD_DogAdoptedPanel> ceremony(c);
  // The dog must arrive through this hook before the name panel opens, since the proposal and the
  // request use its number, which is 0 until then.
  mainMenu->hooks.adoptionCeremonyDog = [ceremony](int dog) {
    if (HUD_DogAdoptedPanel* panel = ceremony.Get()) panel->SetDog(dog);
  };
  return c;
}
