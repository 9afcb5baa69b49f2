/*
 * Assembles the intro's objects in code and hands their references to one Tutorial_Intro.
 * BuildTutorialIntro and LoadTutorialIntroValues read the same asset: the loader takes two checked
 * numbers, the build takes the camera and the dogs' places. The yard comes first, then the
 * screens, whose buttons call back into the scripter through lambdas that hold its pointer. The
 * controller object is off meanwhile and goes on as the last step, so the scripter doesn't run
 * with half its fields unset. Groups of buttons and fields start hidden, for the scripter to show.
 */
#include "game/tutorial/tutorial_intro_scene.h"

#include <string>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "game/foundation/json_fields.h"
#include "game/foundation/main_game.h"
#include "game/foundation/sound_asset.h"

namespace {

namespace tree = engine::tree;
using engine::GameObject;

constexpr const char* kAsset = "Tutorial/Intro";
constexpr const char* kSounds = "Sounds/Tutorial/Intro";
// A name as the rule allows it; the rule itself is checked on confirming.
constexpr int kNameFieldLimit = 16;

// Reads a vector from the asset, or gives the fallback when JsonFields finds none there. A missing
// key arrives here as a null value, because the callers look it up with an empty json as the
// default.
engine::Vector3 Vec(const nlohmann::json& json, engine::Vector3 fallback = {}) {
  return JsonFields::Vector3(json).value_or(fallback);
}

// Panels made here carry a HUD_PanelFade, the type that the scripter's screen fields refer to.
HUD_PanelFade* Screen(GameObject* canvas, const char* name) {
  return tree::Panel(canvas, name)->AddComponent<HUD_PanelFade>();
}

// A group of continue controls, hidden while its prompt types.
GameObject* Controls(HUD_PanelFade* screen, const char* name) {
  GameObject* group = tree::Child(screen->gameObject(), name);
  group->SetActive(false);
  return group;
}

// A template, so that a lambda of any type goes to AddListener as it is. The operation's name
// travels beside the call as plain text; the compiler doesn't compare the two, so renaming an
// operation means changing both.
template <class F>
engine::Button* Control(GameObject* parent, const char* name, const char* caption, Tutorial_Intro* intro,
                        const char* operation, F call) {
  engine::Button* button = tree::ButtonOn(parent, name, caption);
  button->onClick.AddListener(intro, operation, call);
  return button;
}

}  // namespace

// Fills the values one at a time, so one bad entry leaves the other intact. With no readable
// object the defaults come back: 0 bones and a tip after 8 seconds.
TutorialIntroValues LoadTutorialIntroValues() {
  TutorialIntroValues values;
  const auto json = engine::Assets::LoadJson(kAsset);
  if (!json || !json->is_object()) {
    engine::Log::Error("Tutorial_Intro: the asset \"Tutorial/Intro\" can't be read; no registration bones");
    return values;
  }
  // A missing key gives a null, which fails the integer test just as a text does and is logged. A
  // number written as 300.0 counts as a float here and is refused too; 300 passes, and so does 0.
  const auto bones = json->value("softCoinToGiveOnRegistration", nlohmann::json());
  if (bones.is_number_integer() && bones.get<int>() >= 0)
    values.softCoinToGiveOnRegistration = bones.get<int>();
  else
    engine::Log::Error("Tutorial_Intro: \"softCoinToGiveOnRegistration\" is not a whole number of bones");
  // The tip's time may be a whole number or a fraction. A missing, negative or non-numeric entry
  // leaves the default of 8 without a log line, unlike the bones above.
  const auto tip = json->value("timeForTip", nlohmann::json());
  if (tip.is_number() && tip.get<float>() >= 0) values.timeForTip = tip.get<float>();
  return values;
}

// The order matters in two places: the scripter is made before the dogs and buttons, which keep
// its pointer, and its object is switched on after the last field is filled. The pointer returned
// is to a component of the controller object, so it is good as long as that object lives.
Tutorial_Intro* BuildTutorialIntro(std::shared_ptr<const DogList> breeds) {
  if (!breeds) {
    // A static local, so the authored catalogue is loaded on the first build that needs it and
    // shared by later ones. A load that gave null is kept as well, and the yard then stays without
    // dogs.
    static const std::shared_ptr<const DogList> authored = DogList::Load("Dogs/DogList");
    breeds = authored;
  }
  const TutorialIntroValues values = LoadTutorialIntroValues();
  // Read again for the parts that LoadTutorialIntroValues leaves alone. A missing asset becomes an
  // empty object, so the lookups below give their written defaults: the camera at (0, 3, -8), a
  // collider radius of 0.8 and no dogs.
  const nlohmann::json asset = engine::Assets::LoadJson(kAsset).value_or(nlohmann::json::object());
  const nlohmann::json camera = asset.is_object() ? asset.value("camera", nlohmann::json::object()) : nlohmann::json();

  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  GameObject* controller = tree::Child(canvas, "Tutorial_Intro");
  controller->SetActive(false);
  auto* intro = controller->AddComponent<Tutorial_Intro>();
  auto* sounds = controller->AddComponent<HUD_SoundManager>();
  // The cast gives null when there is no game or when it is of another type; the sound manager's
  // mixer is then left as it was.
  if (auto* main = dynamic_cast<Comp::MainGame*>(Zelvo::Game::Instance())) sounds->audioMixer = main->audioMixer;
  sounds->adoption = SoundAsset::Get(kSounds, "adoptionSound");
  intro->sounds = engine::Ref<HUD_SoundManager>(sounds);
  intro->textLoopSound = SoundAsset::Get(kSounds, "textLoopSound");
  intro->barkSound = SoundAsset::Get(kSounds, "barkSound");
  intro->fireworksSound = SoundAsset::Get(kSounds, "fireworksSound");
  intro->softCoinToGiveOnRegistration = values.softCoinToGiveOnRegistration;
  intro->timeForTip = values.timeForTip;

  // --- The yard ---
  GameObject* yard = GameObject::Create("Yard");
  GameObject* cameraObject = tree::Child(yard, "Camera");
  cameraObject->AddComponent<engine::Camera>();
  cameraObject->transform()->SetPosition(Vec(camera.value("position", nlohmann::json()), {0, 3, -8}));
  auto* cam = cameraObject->AddComponent<Tutorial_DogSelection_Camera>();
  cam->offset = Vec(camera.value("offset", nlohmann::json()), {0, 1.2f, 2.6f});
  cam->lookAtOffset = Vec(camera.value("lookAtOffset", nlohmann::json()));
  cam->speedMovement = camera.value("speedMovement", 3.0f);
  cam->speedRotation = camera.value("speedRotation", 4.0f);
  intro->cam = engine::Ref<Tutorial_DogSelection_Camera>(cam);
  // Two bare objects serve as marks, one for where the camera stands and one for what it looks at.
  // The scripter gets the objects and not their coordinates, so they have to stay in the yard.
  GameObject* away = tree::Child(yard, "AlternativeCameraPosition");
  away->transform()->SetPosition(Vec(camera.value("alternativePosition", nlohmann::json()), {0, 4.5f, -10}));
  GameObject* awayLook = tree::Child(yard, "AlternativeCameraLookAt");
  awayLook->transform()->SetPosition(Vec(camera.value("alternativeLookAt", nlohmann::json())));
  intro->alternativeCameraPosition = engine::Ref<GameObject>(away);
  intro->alternativeCameraLookAtPosition = engine::Ref<GameObject>(awayLook);
  intro->confetti = engine::Ref<engine::ParticleSystem>(tree::Node<engine::ParticleSystem>(yard, "Confetti"));

  // Loaded once for the whole yard. If it can't be loaded the dogs are still made, without an
  // Animator.
  const auto graph = engine::AnimatorController::Load("Animation/YardDog");
  const float radius = asset.is_object() ? asset.value("colliderRadius", 0.8f) : 0.8f;
  const nlohmann::json spots = asset.is_object() ? asset.value("yard", nlohmann::json::array()) : nlohmann::json();
  // Anything but an array counts as an empty yard. The conditional yields a temporary json, which
  // the range-based for keeps alive until the loop ends.
  for (const auto& spot : spots.is_array() ? spots : nlohmann::json::array()) {
    // A spot that is no object, or has no "dog" entry, gets the id -1 and so takes the same
    // skipping path as an id the catalogue doesn't know.
    const int id = spot.is_object() ? spot.value("dog", -1) : -1;
    const DogInfo* info = breeds ? breeds->GetDog(id) : nullptr;
    if (!info) continue;  // GetDog logged it
    GameObject* dog = tree::Child(yard, "Dog_" + info->developmentName);
    dog->transform()->SetPosition(Vec(spot.value("position", nlohmann::json())));
    dog->transform()->SetRotation(engine::Quaternion::Euler(0, spot.value("facing", 180.0f), 0));
    dog->AddComponent<engine::SphereCollider>()->SetRadius(radius);
    if (graph) dog->AddComponent<engine::Animator>()->SetController(graph);
    // A child 0.6 up and 0.3 along z from the dog's origin stands for the head. Being a child, it
    // moves and turns with the dog, and the camera's look-at reference below points to it.
    GameObject* head = tree::Child(dog, "Head");
    head->transform()->SetLocalPosition({0, 0.6f, 0.3f});
    auto* pickable = dog->AddComponent<Tutorial_PickableDog>();
    pickable->dogInfo = *info;
    pickable->intro = engine::Ref<Tutorial_Intro>(intro);
    pickable->cam = engine::Ref<Tutorial_DogSelection_Camera>(cam);
    pickable->boneToLookAt = engine::Ref<GameObject>(head);
    // The list follows the order of the asset's spots, less the skipped ones, so an index into it
    // need not be the breed's id. With spots for the dogs 3, 9 and 0, where 9 is unknown, index 1
    // holds dog 0.
    intro->dogs.emplace_back(pickable);
  }

  // --- The screens ---
  auto label = [](HUD_PanelFade* screen, const char* name = "Text") {
    return engine::Ref<engine::Text>(tree::Label(screen->gameObject(), name, ""));
  };
  // Takes the pointed-to type from its argument, so one lambda makes an engine::Ref to a panel, an
  // object, an image or a label without the type being spelled out.
  auto ref = [](auto* p) { return engine::Ref<std::remove_pointer_t<decltype(p)>>(p); };

  HUD_PanelFade* first = Screen(canvas, "FirstScreen");
  intro->firstScreen = ref(first);
  intro->screen1Text = label(first);
  // This button sits on the panel itself and not in a Controls group, so nothing here hides it.
  Control(first->gameObject(), "LookAroundButton", "OK", intro, "DisableChooseDogPanel",
          [intro] { intro->DisableChooseDogPanel(); });

  HUD_PanelFade* tip = Screen(canvas, "TipScreen");
  intro->tipScreen = ref(tip);
  intro->screen1TipText = label(tip);

  HUD_PanelFade* second = Screen(canvas, "SecondScreen");
  intro->secondScreen = ref(second);
  intro->screen2Text = label(second);
  GameObject* secondButtons = Controls(second, "Buttons");
  intro->screen2Buttons = ref(secondButtons);
  Control(secondButtons, "AdoptButton", "Adopt", intro, "Adopt", [intro] { intro->Adopt(); });
  Control(secondButtons, "ChooseAgainButton", "Another", intro, "ChooseDogAgain", [intro] { intro->ChooseDogAgain(); });

  HUD_PanelFade* gender = Screen(canvas, "GenderScreen");
  intro->genderScreen = ref(gender);
  intro->screenGenderText = label(gender);
  GameObject* genderButtons = Controls(gender, "Buttons");
  intro->screenGenderButtons = ref(genderButtons);
  // SetDogSex takes the sex as a number, 0 for a boy and 1 for a girl. Both buttons go by the same
  // operation name.
  Control(genderButtons, "BoyButton", "Boy", intro, "SetDogSex", [intro] { intro->SetDogSex(0); });
  Control(genderButtons, "GirlButton", "Girl", intro, "SetDogSex", [intro] { intro->SetDogSex(1); });

  // The two name screens: a prompt, then the field, its refusal and its confirmation.
  const struct {
    const char* screen;
    const char* field;
    const char* confirm;
    // Pointers to members let a single loop fill different fields of the scripter. The rows are
    // positional and several columns share a type, so two swapped entries of that type would still
    // compile and wire the wrong field.
    engine::Ref<HUD_PanelFade> Tutorial_Intro::*panel;
    engine::Ref<engine::Text> Tutorial_Intro::*text;
    engine::Ref<GameObject> Tutorial_Intro::*controls;
    engine::Ref<engine::InputField> Tutorial_Intro::*input;
    engine::Ref<engine::InputField> Tutorial_Intro::*prefilled;
    engine::Ref<engine::Text> Tutorial_Intro::*error;
    void (Tutorial_Intro::*operation)();
    const char* operationName;
  } nameScreens[] = {
      {"ThirdScreen", "DogNameInput", "DogNameConfirm", &Tutorial_Intro::thirdScreen,
       &Tutorial_Intro::screen3TextDogPresentation, &Tutorial_Intro::screen3Inputfield, &Tutorial_Intro::dogName,
       &Tutorial_Intro::screen3DogNamePlaceholderText, &Tutorial_Intro::dogNameError, &Tutorial_Intro::SettedDogName,
       "SettedDogName"},
      {"FourthScreen", "PlayerNameInput", "PlayerNameConfirm", &Tutorial_Intro::fourthScreen,
       &Tutorial_Intro::screen4PlayerName, &Tutorial_Intro::screen4Inputfield, &Tutorial_Intro::playerName,
       &Tutorial_Intro::screen4PlayerNamePlaceholderText, &Tutorial_Intro::playerNameError,
       &Tutorial_Intro::SettedPlayerName, "SettedPlayerName"},
  };
  for (const auto& step : nameScreens) {
    HUD_PanelFade* screen = Screen(canvas, step.screen);
    intro->*step.panel = ref(screen);
    intro->*step.text = label(screen);
    GameObject* input = Controls(screen, "Input");
    intro->*step.controls = ref(input);
    engine::InputField* field = tree::InputFieldOn(input, step.field, "");
    field->characterLimit = kNameFieldLimit;
    // The box the player types in also holds the suggested name, so both references are to one
    // field, and a text set through either is seen through the other.
    intro->*step.input = intro->*step.prefilled = ref(field);
    intro->*step.error = engine::Ref<engine::Text>(tree::Label(input, "Error", ""));
    // The operation is copied into the lambda. The table is local to this function and gone by the
    // time the button is pressed, so a reference to the row would dangle.
    Control(input, step.confirm, "OK", intro, step.operationName, [intro, op = step.operation] { (intro->*op)(); });
  }

  HUD_PanelFade* fifth = Screen(canvas, "FifthScreen");
  intro->fifthScreen = ref(fifth);
  intro->screen5DogNameSettedText = label(fifth);
  GameObject* fifthButtons = Controls(fifth, "Buttons");
  intro->screen5Buttons = ref(fifthButtons);
  Control(fifthButtons, "ConfirmButton", "Yes", intro, "ConfirmPlayerData", [intro] { intro->ConfirmPlayerData(); });
  Control(fifthButtons, "CancelButton", "No", intro, "CancelPlayerData", [intro] { intro->CancelPlayerData(); });

  // These three screens end in one button each. The scripter's control field therefore refers to
  // the button's own object, which the loop hides itself as there is no Controls group to do it.
  const struct {
    const char* screen;
    const char* button;
    engine::Ref<HUD_PanelFade> Tutorial_Intro::*panel;
    engine::Ref<engine::Text> Tutorial_Intro::*text;
    engine::Ref<GameObject> Tutorial_Intro::*control;
    void (Tutorial_Intro::*operation)();
    const char* operationName;
  } steps[] = {
      {"SixthScreen", "Screen6Button", &Tutorial_Intro::sixthScreen, &Tutorial_Intro::screen6FinalText,
       &Tutorial_Intro::screen6Button, &Tutorial_Intro::Accept6thScreen, "Accept6thScreen"},
      {"SeventhScreen", "Screen7Button", &Tutorial_Intro::seventhScreen, &Tutorial_Intro::screen7Text,
       &Tutorial_Intro::screen7Button, &Tutorial_Intro::Accept7thScreen, "Accept7thScreen"},
      {"EighthScreen", "Screen8Button", &Tutorial_Intro::eighthScreen, &Tutorial_Intro::screen8Text,
       &Tutorial_Intro::screen8Button, &Tutorial_Intro::FinishTutorial, "FinishTutorial"},
  };
  for (const auto& step : steps) {
    HUD_PanelFade* screen = Screen(canvas, step.screen);
    intro->*step.panel = ref(screen);
    intro->*step.text = label(screen);
    engine::Button* button = Control(screen->gameObject(), step.button, "OK", intro, step.operationName,
                                     [intro, op = step.operation] { (intro->*op)(); });
    button->gameObject()->SetActive(false);
    intro->*step.control = engine::Ref<GameObject>(button->gameObject());
  }

  HUD_PanelFade* end = Screen(canvas, "EndTutorialScreen");
  intro->endTutorialScreen = ref(end);
  engine::Image* bar = tree::Node<engine::Image>(end->gameObject(), "Fillbar");
  bar->SetFillAmount(0);
  intro->fillbar = ref(bar);
  engine::Text* parts = tree::Label(end->gameObject(), "CompletedParts", "");
  parts->gameObject()->SetActive(false);
  intro->tutorialCompletedPartsText = ref(parts);
  // The tick and the exit are fading panels of their own inside the end screen, so the scripter
  // can bring each in separately while the screen around them stays.
  HUD_PanelFade* tick = Screen(end->gameObject(), "Tick");
  intro->tick = ref(tick);
  HUD_PanelFade* exit = Screen(end->gameObject(), "Exit");
  Control(exit->gameObject(), "ExitButton", "Home", intro, "LoadScene_MainMenu", [intro] { intro->LoadScene_MainMenu(); });
  intro->exitButton = ref(exit);

  HUD_PanelFade* playerData = Screen(canvas, "PlayerData");
  intro->playerData = ref(playerData);
  intro->softcoinText = engine::Ref<engine::Text>(tree::Label(playerData->gameObject(), "Bones", "0"));

  HUD_PanelFade* error = Screen(canvas, "ErrorMessage");
  intro->errorMessage = ref(error);
  intro->errorMessageText = label(error);
  // RetryAfterRefusal takes no argument, so the scripter itself has to remember which request was
  // refused and which screen to go back to. One button serves both the refused name and the
  // refused adoption.
  Control(error->gameObject(), "RetryButton", "Retry", intro, "RetryAfterRefusal", [intro] { intro->RetryAfterRefusal(); });

  controller->SetActive(true);
  return intro;
}
