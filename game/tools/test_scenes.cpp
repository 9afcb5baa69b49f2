/*
 * Builds the developers' test scenes in code: a table pairs a scene name with a function that
 * creates one root object and hangs the whole scene below it. The builders create the components
 * to try out, fill their public fields by hand, and add buttons whose listeners call straight into
 * those components. The listeners hold raw pointers to components of the same scene, so the
 * buttons and their targets must live and go together. With GLORP_DEBUG_TOOLS off, nothing past
 * the guard is compiled.
 */
#include "game/tools/test_scenes.h"

#if GLORP_DEBUG_TOOLS

#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/app/log.h"
#include "engine/audio/audio.h"
#include "engine/objects/game_object.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_texture.h"
#include "engine/ui/button.h"
#include "engine/ui/tree.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/home_yard.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/panel_fade.h"
#include "game/tools/dev_tools.h"
#include "game/tools/preview_tools.h"

namespace TestScenes {

namespace {

// Takes the scene's root as parent, so the camera goes when the scene does. It draws into a
// texture of the given size instead of the screen; BuildTools puts its screenshot saver on this
// same camera object.
engine::Camera* MainCamera(engine::GameObject* parent, int width, int height) {
  auto* camera = engine::tree::Node<engine::Camera>(parent, "Main Camera");
  camera->gameObject()->SetTag("MainCamera");
  camera->targetTexture = engine::RenderTexture::Create(width, height, "TestCameraTexture");
  return camera;
}

void BuildPostmatchMinigames() {
  engine::GameObject* root = engine::tree::Child(nullptr, "TestMiniGame");
  auto* bench = root->AddComponent<TestMiniGame>();
  bench->cam = MainCamera(root, 256, 192);
  // Home dogs, as the minigames play on the home screen's.
  const CareSettings settings = LoadCareSettings();
  // The breed is both part of the model path, as in "Dogs/Models/Labrador_MainMenu", and the key
  // SetUpHomeDog gets, so the two spellings must stay the same.
  for (const char* breed : {"Labrador", "ShibaInu"}) {
    const std::string model = std::string("Dogs/Models/") + breed + "_MainMenu";
    engine::GameObject* dog = DogModel::Create(model, root->transform());
    // A model that cannot be built is logged and left out, and the bench goes on with the other
    // dog.
    if (!dog) {
      engine::Log::Error("TestMiniGame: the dog " + model + " cannot be built");
      continue;
    }
    SetUpHomeDog(dog, breed, settings);
    // Must come before the dog joins the list: the list is empty just for the first dog that was
    // built, so that one is shown and the next is hidden. If the Labrador fails, the Shiba takes
    // its place as the visible one.
    dog->SetActive(bench->dogs.empty());
    bench->dogs.emplace_back(dog);
  }
  // The five feels minigames as the home screen has them, the first chosen.
  const FeelsStage stage = BuildFeelsStage(root, nullptr, bench->cam->gameObject(), PanelOf<FeelsStagePanel>());
  for (const engine::Ref<FeelMinigame>& minigame : stage.host->feelsMinigames) {
    // Empty references are dropped here, so the bench's list has no gaps and its indices can serve
    // as button numbers.
    if (!minigame) continue;
    // The same rule as for the dogs: asked before the push, the empty list marks the first
    // minigame, which is the one left enabled.
    minigame->SetEnabled(bench->minigames.empty());
    bench->minigames.push_back(minigame);
  }
  engine::GameObject* canvas = engine::tree::Child(root, "Canvas");
  // The listeners copy i. A capture by reference would outlive the loop variable and call
  // EnableDog with a dead value.
  for (int i = 0; i < 2; ++i)
    engine::tree::ButtonOn(canvas, "Dog" + std::to_string(i), "Dog " + std::to_string(i))
        ->onClick.AddListener(bench, "EnableDog", [bench, i] { bench->EnableDog(i); });
  // Runs over the list as it was filled above, so there is one button per minigame kept, and
  // button i selects minigames[i].
  for (int i = 0; i < static_cast<int>(bench->minigames.size()); ++i)
    engine::tree::ButtonOn(canvas, "Minigame" + std::to_string(i), "Minigame " + std::to_string(i))
        ->onClick.AddListener(bench, "EnableMinigame", [bench, i] { bench->EnableMinigame(i); });
  engine::tree::ButtonOn(canvas, "RestartDog", "Restart dog")
      ->onClick.AddListener(bench, "RestartDog", [bench] { bench->RestartDog(); });
  engine::tree::ButtonOn(canvas, "RestartMinigame", "Restart minigame")
      ->onClick.AddListener(bench, "RestartMinigame", [bench] { bench->RestartMinigame(); });
  engine::tree::ButtonOn(canvas, "Back", "Main menu")
      ->onClick.AddListener(bench, "BackToMainMenu", [bench] { bench->BackToMainMenu(); });
}

// Two panels under one screen component: the connect panel with the name field, login button and
// error text, and the play panel with play and logout. Neither panel is hidden here; the component
// gets both through its fields.
void BuildBackend() {
  engine::GameObject* canvas = engine::tree::Child(nullptr, "BackendTest");
  auto* screen = canvas->AddComponent<GameSparksUITest>();
  engine::GameObject* connect = engine::tree::Child(canvas, "ConnectPanel");
  screen->_connectPanel = connect;
  screen->_username = engine::tree::InputFieldOn(connect, "Username", "Name");
  engine::tree::ButtonOn(connect, "Login", "Log in")
      ->onClick.AddListener(screen, "Login", [screen] { screen->Login(); });
  engine::Text* error = engine::tree::Label(connect, "Error", "");
  // The label starts empty and inactive, so no error shows until something turns it on through
  // _error.
  error->gameObject()->SetActive(false);
  screen->_error = error;
  engine::GameObject* play = engine::tree::Child(canvas, "PlayPanel");
  screen->_playPanel = play;
  engine::tree::ButtonOn(play, "Play", "Play")->onClick.AddListener(screen, "Play", [screen] { screen->Play(); });
  engine::tree::ButtonOn(play, "Logout", "Log out")
      ->onClick.AddListener(screen, "Logout", [screen] { screen->Logout(); });
}

// A slider from min to 0, at 0, that calls the panel's operation.
engine::Slider* VolumeSlider(DebugPanel* panel, std::string_view name, float min, std::string_view method,
                             void (DebugPanel::*changed)()) {
  // The slider hangs under the panel's own object. Range and value are set before the listener is
  // added, so building the slider cannot call the panel while its fields are still being filled.
  engine::Slider* slider = engine::tree::SliderOn(panel->gameObject(), name);
  slider->SetMinValue(min);
  slider->SetMaxValue(0);
  slider->SetValueWithoutNotify(0);
  // The slider's new value is dropped, because the panel's operations take no argument. The member
  // pointer lets one helper serve both the music and the effects slider.
  slider->onValueChanged.AddListener(panel, method, [panel, changed](float) { (panel->*changed)(); });
  return slider;
}

// The animation browser, the effect previews, the copier and the small
// diagnostics, each with the button that drives it.
void BuildPreviews(engine::GameObject* root, engine::GameObject* canvas) {
  engine::GameObject* previews = engine::tree::Child(root, "Previews");
  // The browser on a preview graph whose idle plays the Shiba's idle clip.
  auto* animator = engine::tree::Node<engine::Animator>(previews, "ShibaInuPreview");
  // Two states are enough for the browser: Idle loops until the Play trigger fires, and Play
  // returns to Idle by its exit time, without a second trigger. So a preview can be started again
  // and again.
  animator->SetController(engine::AnimatorController::FromJson(
      {{"name", "ShibaInuPreview"},
       {"parameters", {{{"name", "Play"}, {"type", "trigger"}}, {{"name", "IsDrinking"}, {"type", "bool"}}}},
       {"layers",
        {{{"name", "Base Layer"},
          {"states",
           {{{"name", "Idle"}, {"clip", HackMenuAnimations::kIdleClip}, {"length", 1}, {"loop", true},
             {"transitions", {{{"to", "Play"}, {"when", {"Play"}}}}}},
            {{"name", "Play"}, {"length", 1}, {"transitions", {{{"to", "Idle"}, {"exitTime", 1}}}}}}}}}}},
      "TestDebugTools"));
  auto* browser = animator->gameObject()->AddComponent<HackMenuAnimations>();
  // Makes clips that carry just a name, a length and the loop flag, with no motion in them, so the
  // browser has a list to step through without loading any asset.
  const auto clip = [](const char* name, float length) {
    auto c = std::make_shared<engine::AnimationClip>();
    c->name = name;
    c->length = length;
    c->loop = true;
    return c;
  };
  browser->idleAnimation = clip("ShibaInu_Idle_Preview", 2);
  browser->dogAnimationClips = {clip("ShibaInu_Sit", 1.5f), clip("ShibaInu_Celebrate", 1), clip("ShibaInu_Walk", 0.8f)};
  auto* pemo = engine::tree::Node<TestPemo>(previews, "TestPemo");
  pemo->_yorkshire = animator;

  // The click previews share the preview animator and three effects.
  engine::ParticleSystem* effects[3];
  // The three effects are shared by the previews wired below. They do not play on awake, so they
  // stay quiet until something starts them.
  for (int i = 0; i < 3; ++i) {
    effects[i] = engine::tree::Node<engine::ParticleSystem>(previews, "Effect" + std::to_string(i));
    effects[i]->main.playOnAwake = false;
  }
  // A generic lambda, since the preview types need no common base here: it works for any type with
  // these four fields. It returns its argument, so a node can be created and wired in one
  // expression.
  const auto wire = [&](auto* preview) {
    preview->animTry = animator;
    preview->particleTry = effects[0];
    preview->particleTry2 = effects[1];
    preview->particleTry3 = effects[2];
    return preview;
  };
  // Makes an inactive child for a preview to show later. As it hangs under the previews node, it
  // goes with the scene.
  const auto hidden = [previews](const char* name) {
    engine::GameObject* go = engine::tree::Child(previews, name);
    go->SetActive(false);
    return go;
  };
  auto* play = wire(engine::tree::Node<PlayOnClick>(previews, "PlayOnClick"));
  auto* pee = wire(engine::tree::Node<PlayOnClickPee>(previews, "PlayOnClickPee"));
  pee->peeMesh = hidden("PeeMesh");
  auto* bone = wire(engine::tree::Node<playOnClickBone>(previews, "playOnClickBone"));
  bone->bone = hidden("Bone");
  auto* whistle = wire(engine::tree::Node<PlayOnClickWhistle>(previews, "PlayOnClickWhistle"));
  whistle->image = hidden("WhistleImage");
  whistle->PSGO = hidden("WhistlePSGO");
  engine::tree::ButtonOn(canvas, "PlayOnClick", "Effects")->onClick.AddListener(play, "OnClick", [play] { play->OnClick(); });
  engine::tree::ButtonOn(canvas, "PlayOnClickPee", "Glorp splash")
      ->onClick.AddListener(pee, "OnClick", [pee] { pee->OnClick(); });
  engine::tree::ButtonOn(canvas, "playOnClickBone", "Bone")->onClick.AddListener(bone, "OnClick", [bone] { bone->OnClick(); });
  engine::tree::ButtonOn(canvas, "PlayOnClickWhistle", "Whistle")
      ->onClick.AddListener(whistle, "OnClick", [whistle] { whistle->OnClick(); });

  // Keys 1 to 4 drop footprints at the spawn point.
  auto* footprints = engine::tree::Node<TestXPFootPrint>(previews, "TestXPFootPrint");
  footprints->spawn = engine::tree::Child(previews, "FootPrintSpawn")->transform();
  // Pointers to the four separate fields let one loop fill them: i = 0 puts FootPrint1 into opt1,
  // and i = 3 puts FootPrint4 into opt4. The temporary string behind c_str() lives until the end
  // of that statement, long enough for the call.
  engine::Ref<engine::GameObject>* slots[] = {&footprints->opt1, &footprints->opt2, &footprints->opt3, &footprints->opt4};
  for (int i = 0; i < 4; ++i) *slots[i] = hidden(("FootPrint" + std::to_string(i + 1)).c_str());

  engine::tree::Node<TestingStuff>(previews, "TestingStuff");
  engine::tree::Node<TestTimeScale>(previews, "TestTimeScale");
  animator->gameObject()->AddComponent<TestStickboneAnimation>();
  // The first effect in the team colours, the third team's by default.
  auto* tint = effects[0]->gameObject()->AddComponent<peeColorPrueba>();
  tint->colorInfo = ColorInfo::Load("Colors/ColorInfo");
  // Counted from zero, so 2 is the third team.
  tint->colorID = 2;
  tint->ps = effects[0];
  // Labrador preview graphs name the skill swaps by these.
  RegisterLabradorSkillTests();

  // Two small models: the copier gives the second the first one's colliders.
  engine::GameObject* origin = engine::tree::Child(previews, "CopyOrigin");
  engine::GameObject* body = engine::tree::Child(origin, "Body");
  body->AddComponent<engine::BoxCollider>();
  engine::tree::Child(body, "Head")->AddComponent<engine::SphereCollider>();
  engine::GameObject* destiny = engine::tree::Child(previews, "CopyDestiny");
  engine::tree::Child(destiny, "Body");
  auto* copier = engine::tree::Node<CopyComponentsInChildren>(previews, "CopyComponentsInChildren");
  copier->origin = origin->transform();
  copier->destiny = destiny->transform();
  engine::tree::ButtonOn(canvas, "CopyComponents", "Copy components")
      ->onClick.AddListener(copier, "CopyComponents", [copier] { copier->CopyComponents(); });
}

// The canvas made here is handed on to BuildPreviews, so the preview buttons end up beside the
// screenshot button and the debug panel.
void BuildTools() {
  engine::GameObject* root = engine::tree::Child(nullptr, "DebugTools");
  engine::Camera* camera = MainCamera(root, 256, 192);
  auto* saver = camera->gameObject()->AddComponent<SaveRenderTextureToFile>();
  engine::GameObject* canvas = engine::tree::Child(root, "Canvas");
  engine::tree::ButtonOn(canvas, "Screenshot", "Screenshot")
      ->onClick.AddListener(saver, "CamCapture", [saver] { saver->CamCapture(); });
  auto* panel = engine::tree::Node<DebugPanel>(canvas, "DebugPanel");
  // The panel's own mixer with the two parameters the game's mixer exposes.
  panel->audioMixer = engine::AudioMixer::Create("DebugMixer");
  panel->audioMixer->ExposeParameter("MusicVolume", 0);
  panel->audioMixer->ExposeParameter("SFXVolume", 0);
  // The two ranges differ: music runs from -10 to 0, effects from -80 to 0.
  panel->musicSlider = VolumeSlider(panel, "MusicSlider", -10, "OnMusicVolumeChanged", &DebugPanel::OnMusicVolumeChanged);
  panel->sfxSlider = VolumeSlider(panel, "SFXSlider", -80, "OnSFXVolumeChanged", &DebugPanel::OnSFXVolumeChanged);
  engine::tree::Node<TestRandomGenerator>(root, "TestRandomGenerator");
  BuildPreviews(root, canvas);
}

// The bound comes from the header, so a new scene needs kCount raised too. One entry too many does
// not compile, but one too few leaves a last entry with an empty name and a null builder.
constexpr Entry kAll[kCount] = {
    {PostmatchMinigames, &BuildPostmatchMinigames},
    {Backend, &BuildBackend},
    {Tools, &BuildTools},
};

}  // namespace

// Returns the array by reference, which keeps its size in the type, so callers can use a range
// for. The table is static, so the reference stays valid for the whole run.
const Entry (&All())[kCount] { return kAll; }

}  // namespace TestScenes

#endif  // GLORP_DEBUG_TOOLS
