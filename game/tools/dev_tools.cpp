/*
 * Independent bench and diagnostic components, compiled only when the debug tools are on. The
 * minigame bench resets in routines spread over frames: a dog reset ends by starting a minigame
 * reset, and each new reset stops the one under way. The backend screen sends requests to the
 * client and shows or hides its connect panel when the login events come back. The others turn
 * slider values into mixer levels, save numbered pictures, and log random numbers or movement.
 */
#include "game/tools/dev_tools.h"

#if GLORP_DEBUG_TOOLS

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/render/png_file.h"
#include "engine/objects/scene_list.h"
#include "engine/render/render_texture.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/care/feels/feel_minigame.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/match_online.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"

// ---- TestMiniGame ----

namespace {

bool Active(const engine::GameObject* go) { return go->activeSelf(); }
// Both tests are needed: an enabled minigame on an object that is inactive, or under an inactive
// parent, does not count.
bool Active(const FeelMinigame* minigame) {
  return minigame->enabled() && minigame->gameObject()->activeInHierarchy();
}
void SetActive(engine::GameObject* go, bool on) { go->SetActive(on); }
// Only the component is switched, since turning off a shared object would take the other minigames
// with it.
void SetActive(FeelMinigame* minigame, bool on) { minigame->SetEnabled(on); }

// The first active entry, or -1.
template <class T>
int FirstActive(const std::vector<engine::Ref<T>>& list) {
  // Entries whose object is gone are passed over but keep their place, so the result is an index
  // into the whole list.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (T* entry = list[i].Get(); entry && Active(entry)) return static_cast<int>(i);
  return -1;
}

// Activates entry id and deactivates the others; false for an id out of range.
template <class T>
bool ActivateOnly(std::vector<engine::Ref<T>>& list, int id, const char* what) {
  // The range is tested before anything is switched, so a bad id leaves the current choice as it
  // was.
  if (id < 0 || static_cast<std::size_t>(id) >= list.size()) {
    engine::Log::Warning(std::string("TestMiniGame: there is no ") + what + " " + std::to_string(id));
    return false;
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    if (T* entry = list[i].Get()) SetActive(entry, static_cast<int>(i) == id);
  return true;
}

// A child of the transform not yet on its way out, or none.
engine::GameObject* LiveChild(const engine::Transform* parent, std::string_view name = {}) {
  // Destroyed objects can stay listed as children for a while. Skipping them lets the clearing
  // loops move on to the next child and come to an end. An empty name accepts any child.
  for (int i = 0; parent && i < parent->childCount(); ++i) {
    engine::GameObject* child = parent->GetChild(i)->gameObject();
    if (child->IsDestroyRequested()) continue;
    if (name.empty() || child->Name() == name) return child;
  }
  return nullptr;
}

}  // namespace

void TestMiniGame::Awake() {
  RegisterMethod("RestartDog", [this] { RestartDog(); });
  RegisterMethod("RestartMinigame", [this] { RestartMinigame(); });
  RegisterMethod("BackToMainMenu", [this] { BackToMainMenu(); });
}

void TestMiniGame::EnableDog(int id) {
  if (ActivateOnly(dogs, id, "dog")) RestartDog();
}

// A new minigame also restarts the dog, and the dog's reset then starts the minigame.
void TestMiniGame::EnableMinigame(int id) {
  if (ActivateOnly(minigames, id, "minigame")) RestartDog();
}

void TestMiniGame::RestartDog() { StartReset(true); }

void TestMiniGame::RestartMinigame() {
  if (auto* sound = Comp::MainGame::soundManager) sound->StopAllFX();
  StartReset(false);
}

void TestMiniGame::BackToMainMenu() { engine::World::Get().LoadScene(ScenesNames::MainMenu); }

void TestMiniGame::StartReset(bool dog) {
  StopAllRoutines();  // a reset under way gives way to the new one
  StartRoutine(dog ? ResetDog() : ResetMinigame());
}

engine::Routine TestMiniGame::ResetDog() {
  // One child goes per frame, and the camera is looked up again each time because it may disappear
  // between frames.
  while (engine::GameObject* child = LiveChild(cam ? cam->transform() : nullptr)) {
    engine::Destroy(child);
    co_await engine::NextFrame{};
  }
  // The lowest index wins when several dogs are active.
  const int first = FirstActive(dogs);
  selectedDog_ = first >= 0 ? dogs[static_cast<std::size_t>(first)].Get() : nullptr;
  if (!selectedDog_) {
    // RestartMinigame stops this component's routines, this one included, so it has to be the last
    // step here and at the end of the routine.
    RestartMinigame();  // without a dog
    co_return;
  }
  while (engine::GameObject* stick = LiveChild(selectedDog_ ? selectedDog_->transform() : nullptr, "Stick(Clone)")) {
    engine::Destroy(stick);
    co_await engine::NextFrame{};
  }
  // The dog is switched off and on with a frame between, and gets one more frame before its
  // animation is asked for. The reference is read again after each wait because the dog may be
  // gone by then.
  if (engine::GameObject* dog = selectedDog_.Get()) dog->SetActive(false);
  co_await engine::NextFrame{};
  if (engine::GameObject* dog = selectedDog_.Get()) dog->SetActive(true);
  co_await engine::NextFrame{};
  if (engine::GameObject* dog = selectedDog_.Get())
    if (auto* animator = dog->GetComponent<DogAnimator>()) animator->PlayEndPanelAnimations();
  RestartMinigame();
}

engine::Routine TestMiniGame::ResetMinigame() {
  // RestartMinigame can be called without a dog reset before it, so the camera's children are
  // cleared here too.
  while (engine::GameObject* child = LiveChild(cam ? cam->transform() : nullptr)) {
    engine::Destroy(child);
    co_await engine::NextFrame{};
  }
  const int first = FirstActive(minigames);
  if (first < 0) {
    engine::Log::Warning("TestMiniGame: no minigame is active; nothing starts");
    co_return;
  }
  // This is the dog found by the last dog reset, not a new search; before any such reset there is
  // none and the minigame gets a null animator.
  engine::GameObject* dog = selectedDog_.Get();
  DogAnimator* animator = dog ? dog->GetComponent<DogAnimator>() : nullptr;
  if (dog && !animator) engine::Log::Warning("TestMiniGame: " + dog->Name() + " has no DogAnimator; the minigame starts without a dog");
  minigames[static_cast<std::size_t>(first)]->MinigameStart(animator, cam ? cam->gameObject() : nullptr, nullptr);
}

// ---- GameSparksUITest ----

// Its subscriptions are kept by the component and go with it.
void GameSparksUITest::Start() { StartRoutine(Subscribe()); }

engine::Routine GameSparksUITest::Subscribe() {
  // Events sent during this first half second are missed. The subscriptions come before the login
  // request so that its answer finds them in place.
  co_await engine::WaitForSeconds{0.5f};
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::OnNetLoggedIn, Zelvo::Callback<>([this] { OnLoggedIn(); })));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::OnNetLoggedOut, Zelvo::Callback<>([this] { OnLoggedOut(); })));
  Keep(Zelvo::Notifications<platform::BackendData>::Connect(
      UsedEvents::OnNetLogginError,
      Zelvo::Callback<platform::BackendData>([this](const platform::BackendData&) { OnLoginError(); })));
  Net::GameSparksManager* online = MatchOnline::Manager();
  // A player already signed in is left alone, and no login event is asked for.
  if (online && !online->IsPlayerAuthenticated()) online->DeviceLoginPlayer({});
}

void GameSparksUITest::OnLoggedIn() {
  if (auto* panel = _connectPanel.Get()) panel->SetActive(false);
}

void GameSparksUITest::OnLoggedOut() {
  if (auto* panel = _connectPanel.Get()) panel->SetActive(true);
  if (auto* panel = _playPanel.Get()) panel->SetActive(false);
  if (const engine::Scene* scene = gameObject()->scene()) engine::World::Get().LoadScene(scene->name());
}

void GameSparksUITest::OnLoginError() {
  // The first failure only raises the count; from the second on the message is shown. The connect
  // panel comes back each time.
  ++errorLogin;
  if (errorLogin >= 2) {
    if (auto* text = _error.Get()) {
      text->gameObject()->SetActive(true);
      text->text = "Error: Login unsuccessfully";
    }
  }
  if (auto* panel = _connectPanel.Get()) panel->SetActive(true);
}

void GameSparksUITest::Login() {
  const engine::InputField* field = _username.Get();
  if (!field || field->text().empty()) return;
  Net::GameSparksManager* online = MatchOnline::Manager();
  // Leaving here keeps the saved name unchanged when no sign-in can be requested. Otherwise the
  // name is saved at once, without waiting for the outcome.
  if (!online) {
    engine::Log::Warning("GameSparksUITest: no backend client; nobody signs in");
    return;
  }
  // Always the device's account: what is typed is only the name shown.
  online->DeviceLoginPlayer({});
  if (auto* data = Comp::MainGame::dataManager) {
    data->GameData().DisplayName = field->text();
    data->SaveGameData();
  }
}

void GameSparksUITest::Logout() {
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->LogoutPlayer();
}

void GameSparksUITest::Play() {
  if (Net::GameSparksManager* online = MatchOnline::Manager()) online->StartMatchmaking(0);
  // The panel is hidden even when there is no client to search for a match.
  if (auto* panel = _playPanel.Get()) panel->SetActive(false);
}

// ---- DebugPanel ----

void DebugPanel::OnMusicVolumeChanged() {
  const engine::Slider* slider = musicSlider.Get();
  if (!slider || !audioMixer) return;
  const float v = slider->value();
  // Squaring loses the sign, so it is put back: -5 gives -25 dB, -10 gives -100 and is held at
  // -80, and any positive value is held at 0.
  const float db = (v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f) * v * v;
  audioMixer->SetFloat("MusicVolume", std::clamp(db, kMinDb, kMaxDb));
}

void DebugPanel::OnSFXVolumeChanged() {
  const engine::Slider* slider = sfxSlider.Get();
  if (!slider || !audioMixer) return;
  // The value is used as dB directly, so -10 stays -10 here while the music slider would reach the
  // floor.
  audioMixer->SetFloat("SFXVolume", std::clamp(slider->value(), kMinDb, kMaxDb));
}

// ---- SaveRenderTextureToFile ----

std::filesystem::path SaveRenderTextureToFile::Folder() {
  return engine::Application::DataPath() / "PANTALLAZO";
}

bool SaveRenderTextureToFile::CamCapture() {
  engine::Camera* camera = gameObject()->GetComponent<engine::Camera>();
  if (!camera || !camera->targetTexture) {
    engine::Log::Error("SaveRenderTextureToFile: no camera with a target texture on " + gameObject()->Name());
    return false;
  }
  const std::filesystem::path folder = Folder();
  std::error_code ec;
  // An error here is not reported by itself; a folder that cannot be made shows up when the
  // picture fails to be written.
  std::filesystem::create_directories(folder, ec);
  if (!counted_) {
    // Numbers go on from the highest picture already there.
    counted_ = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string stem = entry.path().stem().string();
      int n = 0;
      const auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
      // The whole stem must be a number: 3.png and 12.png give 13, while 12a.png is ignored. The
      // largest int is left out because adding 1 would overflow, and a counter already set higher
      // is kept.
      if (entry.path().extension() == ".png" && error == std::errc() && end == stem.data() + stem.size() && n >= 0 &&
          n < INT32_MAX)
        FileCounter = std::max(FileCounter, n + 1);
    }
  }
  engine::RenderTexture* previous = engine::RenderTexture::active();
  engine::RenderTexture& target = *camera->targetTexture;
  engine::RenderTexture::SetActive(&target);
  camera->Render();
  // The pixels are copied before the earlier render target is made active again, so the capture
  // leaves the active target as it found it.
  const std::vector<std::uint32_t> picture(target.Words().begin(), target.Words().end());
  engine::RenderTexture::SetActive(previous);
  const std::filesystem::path file = folder / (std::to_string(FileCounter) + ".png");
  std::string error;
  if (!engine::WritePng(file, target.width(), target.height(), picture, error)) {
    engine::Log::Error("SaveRenderTextureToFile: " + file.string() + " not written: " + error);
    return false;
  }
  // The number moves on only after a successful write, so a failed picture's number is used again.
  FileCounter += 1;
  return true;
}

// ---- Diagnostics ----

void TestRandomGenerator::Start() {
  // The fixed seed makes the ten numbers repeat from run to run. The generator is shared, so later
  // draws elsewhere continue from this seed as well.
  engine::Random::InitState(547888);
  float sum = 0;
  for (int i = 0; i < 10; ++i) {
    const float value = engine::Random::Range(0.0f, 100.0f);
    sum += value;
    engine::Log::Info(std::to_string(value));
  }
  engine::Log::Info("Sum: " + std::to_string(sum));
}

// Without this the first distance would be measured from the field's initial value instead of the
// object's place.
void TestDebugVelocity::Start() { _oldPos = transform()->position(); }

void TestDebugVelocity::Update() {
  const engine::Vector3 now = transform()->position();
  // This is distance per frame, not per second, so the result depends on the frame rate: 0.06 a
  // frame is 3.6 units a second at 60 frames. An object standing still gives 0 and is logged as an
  // error.
  const float d = engine::Vector3::Distance(now, _oldPos);
  _oldPos = now;
  const std::string line = "V = " + std::to_string(d);
  if (d > 0.07f || d < 0.05f) {
    engine::Log::Error(line);
  } else {
    engine::Log::Info(line);
  }
}

#endif  // GLORP_DEBUG_TOOLS
