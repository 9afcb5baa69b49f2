/*
 * Plays the adoption intro by script against a backend in this process, printing its prompts, taps
 * and requests and then a summary. RunAndPrint sets up the surroundings: a counting log sink, one
 * set of services for the backend, a second that talks to it through PrintingTransport, and the
 * language and scene managers. It then logs in, builds the scene and runs Script. Script acts
 * through Player, which steps the world frame by frame, hurries prompts along with touches and
 * gives up after a fixed number of frames. PlayIntro runs the same script on an intro the caller
 * has already built.
 */
#include "game/tutorial/demo/intro_demo.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/input/pointer_event.h"
#include "engine/objects/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/game.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "game/tutorial/tutorial_intro_scene.h"
#include "platform/backend_client.h"
#include "platform/backend_transport.h"

namespace IntroDemo {

namespace {

using Json = platform::BackendData;
constexpr float kFrame = 1.0f / 30.0f;
// At 30 frames a second, 300 frames give each wait 10 seconds of game time.
constexpr int kMaxFramesPerStep = 300;

// What is worth printing of a request: its kind, its event and attributes;
// never a token, a password or a device id.
std::string Describe(const Json& request) {
  // Send parses without exceptions, so text that is not JSON arrives as a discarded value, fails
  // this test and prints as "?".
  if (!request.is_object()) return "?";
  std::string line = request.value("@class", "?");
  if (request.contains("eventKey")) line += " " + request.value("eventKey", "");
  Json shown = Json::object();
  for (const auto& [key, value] : request.items())
    if (key != "@class" && key != "eventKey" && key != "authToken" && key != "deviceId" && key != "password" &&
        key != "requestId")
      shown[key] = value;
  // A request that holds nothing beyond its class, token and request id prints as its class alone.
  if (!shown.empty()) line += " " + shown.dump();
  return line;
}

std::string DescribeReply(const Json& reply) {
  if (!reply.is_object()) return "?";
  if (reply.contains("error")) return "refused " + reply["error"].dump();
  return "ok";
}

// Passes every request to the backend and prints it and its reply.
class PrintingTransport : public platform::Transport {
 public:
  PrintingTransport(std::shared_ptr<platform::Transport> inner, std::ostream& out)
      : inner_(std::move(inner)), out_(out) {}
  void Send(std::string request, ReplyCallback onReply) override {
    const std::string what = Describe(Json::parse(request, nullptr, false));
    out_ << "backend <- " << what << "\n";
    ++requests;
    // The description is copied into the callback because the reply may come frames later. The
    // callback also holds this object by pointer, so the transport must outlive pending replies.
    // The text up to the first space is the request's class; with no space, find gives npos and
    // substr keeps the whole.
    inner_->Send(std::move(request), [this, what, onReply = std::move(onReply)](std::string reply) {
      out_ << "backend -> " << DescribeReply(Json::parse(reply, nullptr, false)) << " (" << what.substr(0, what.find(' '))
           << ")\n";
      onReply(std::move(reply));
    });
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }
  void Poll() override { inner_->Poll(); }

  int requests = 0;

 private:
  std::shared_ptr<platform::Transport> inner_;
  std::ostream& out_;
};

// Plays the scene as a person would, frame by frame.
class Player {
 public:
  Player(Tutorial_Intro* intro, std::ostream& out) : intro_(intro), out_(out) {}

  void Frame() {
    engine::World::Get().Step(kFrame);
    ++frames;
  }
  // Taps the control once it can be reached, tapping the screen to hurry
  // the prompt on.
  bool Tap(std::string_view control) {
    // Looks before it hurries, so a control that is already clickable gets no extra touch. The
    // frame after the click lets the scene react before the next step looks at it.
    for (int i = 0; i < kMaxFramesPerStep; ++i) {
      if (engine::UiDriver::IsClickable(engine::UiDriver::FindButton(control))) {
        out_ << "tap " << control << "\n";
        engine::UiDriver::Click(control);
        Frame();
        return true;
      }
      Hurry();
      Frame();
    }
    out_ << "could not tap " << control << "\n";
    return false;
  }
  bool Name(std::string_view fieldName, std::string_view name, std::string_view confirm) {
    auto* field = engine::UiDriver::Find<engine::InputField>(fieldName);
    for (int i = 0; i < kMaxFramesPerStep && !engine::UiDriver::IsReachable(field); ++i) {
      Hurry();
      Frame();
    }
    // Clearing matters on a second try, when the field may still hold the name that was refused;
    // typing alone could add to it.
    if (!engine::UiDriver::Clear(field) || !engine::UiDriver::Type(field, name)) {
      out_ << "could not type into " << fieldName << "\n";
      return false;
    }
    out_ << "type \"" << name << "\" into " << fieldName << "\n";
    return Tap(confirm);
  }
  bool PickDog(int id) {
    // A dog is not a button, so its mouse handler is called directly with a default event. Empty
    // slots in the list are skipped.
    for (auto& dog : intro_->dogs)
      if (dog && dog->dogInfo.id == id) {
        out_ << "tap the dog " << dog->dogInfo.developmentName << "\n";
        dog->OnMouseDown(engine::PointerEventData{});
        Frame();
        return true;
      }
    out_ << "no dog " << id << " in the yard\n";
    return false;
  }
  // Prints a label's prompt once it has begun and is typed out.
  void PrintPrompt(const engine::Ref<engine::Text>& label, std::string_view screen) {
    // Unlike Tap, this sends no touch and lets the prompt type itself out. If the frames run out,
    // the text is printed as it stands; a label that is not set prints nothing.
    for (int i = 0; i < kMaxFramesPerStep && label &&
                    (label->text.empty() || label->text.find(TutorialPrompts::kHiddenOpen) != std::string::npos);
         ++i)
      Frame();
    if (label) out_ << "prompt " << screen << ": " << label->text << "\n";
  }
  void Until(const std::function<bool()>& done) {
    // Gives no sign of whether the condition came true or the frames ran out, so callers have to
    // check for themselves.
    for (int i = 0; i < kMaxFramesPerStep && !done(); ++i) Frame();
  }

  int frames = 0;

 private:
  void Hurry() { intro_->OnTouch(nullptr); }
  Tutorial_Intro* intro_;
  std::ostream& out_;
};

// The script, each prompt printed as it stands once typed.
bool Script(Player& player, Tutorial_Intro* intro, std::ostream& out, const std::function<bool()>& homeLoaded) {
  player.PrintPrompt(intro->screen1Text, "1");
  if (!player.Tap("LookAroundButton") || !player.PickDog(2)) return false;
  player.PrintPrompt(intro->screen2Text, "2");
  if (!player.Tap("AdoptButton")) return false;
  player.PrintPrompt(intro->screenGenderText, "3");
  if (!player.Tap("GirlButton")) return false;
  player.PrintPrompt(intro->screen3TextDogPresentation, "4");
  if (!player.Name("DogNameInput", "Lu<na", "DogNameConfirm")) return false;
  // Name tells only that the confirm button was tapped, not that the name was accepted. The
  // refusal is therefore read from the error label, and the script then enters a second name in
  // the same field.
  if (auto* error = intro->dogNameError.Get()) out << "refused: " << error->text << "\n";
  if (!player.Name("DogNameInput", "Luna", "DogNameConfirm")) return false;
  player.PrintPrompt(intro->screen4PlayerName, "5");
  if (!player.Name("PlayerNameInput", "Ann", "PlayerNameConfirm")) return false;
  player.PrintPrompt(intro->screen5DogNameSettedText, "6");
  if (!player.Tap("ConfirmButton")) return false;
  player.PrintPrompt(intro->screen6FinalText, "7");
  if (!player.Tap("Screen6Button")) return false;
  player.PrintPrompt(intro->screen7Text, "8");
  if (!player.Tap("Screen7Button")) return false;
  player.PrintPrompt(intro->screen8Text, "9");
  if (!player.Tap("Screen8Button") || !player.Tap("ExitButton")) return false;
  // True is returned even if the home scene has not loaded by now; RunAndPrint checks the loaded
  // scene's name itself.
  player.Until(homeLoaded);
  return true;
}

}  // namespace

void UseFreshFolder() {
  // Built from the current data path, which it then replaces, so a second call in the same process
  // would nest one intro-demo folder inside the other.
  const std::filesystem::path folder = engine::Application::DataPath() / "intro-demo";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  engine::Application::SetDataPath(folder);
}

// Sets up no services, login or managers, so the caller needs them in place already. A null intro
// returns false with nothing printed.
bool PlayIntro(Tutorial_Intro* intro, std::ostream& out, const std::function<bool()>& homeLoaded) {
  if (!intro) return false;
  Player player(intro, out);
  return Script(player, intro, out, homeLoaded);
}

int RunAndPrint(std::ostream& out) {
  int warnings = 0, errors = 0;
  // The new sink has to forward to the old one, which SetSink hands back only once the new one is
  // in. The shared holder bridges that gap: it is empty at first and filled by the assignment
  // below.
  auto previous = std::make_shared<engine::Log::Sink>();
  *previous = engine::Log::SetSink([&warnings, &errors, previous](engine::LogLevel level, std::string_view text) {
    warnings += level == engine::LogLevel::Warning;
    errors += level == engine::LogLevel::Error;
    if (*previous) (*previous)(level, text);
  });
  // Done in a destructor so that the early returns below put the old sink back too.
  struct RestoreSink {
    std::shared_ptr<engine::Log::Sink> previous;
    ~RestoreSink() { engine::Log::SetSink(*previous); }
  } restore{previous};

  // This first set starts the backend alone, without a record or manager. The second set below
  // supplies those and reaches the backend through the printing transport, so that its requests
  // show up in the output.
  Net::GameServices::Options backendOptions;
  backendOptions.record = backendOptions.manager = Net::GameServices::Make::No;
  backendOptions.root = "IntroDemoBackend";
  std::optional<Net::GameServices> backend = Net::GameServices::Start(std::move(backendOptions));
  if (!backend) {
    out << "The backend could not start under " << engine::Application::DataPath().string() << "\n";
    return 1;
  }
  auto transport = std::make_shared<PrintingTransport>(backend->Backend()->Transport(), out);
  Net::GameServices::Options options;
  options.embedded = false;
  options.transport = transport;
  options.backendClock = true;
  options.root = "IntroDemo";
  std::optional<Net::GameServices> services = Net::GameServices::Start(std::move(options));
  if (!services) return 1;
  engine::World& world = engine::World::Get();
  // The script ends by loading another scene, and the services' root has to survive that load.
  world.DontDestroyOnLoad(services->Root());
  const auto breeds = DogList::Load("Dogs/DogList");
  if (!breeds) return 1;
  Data::GameData& record = services->Record().GameData();
  record.RefreshDogIndexing(*breeds);

  auto* l10n = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
  l10n->LoadLanguage("English");
  // The earlier pointers are kept so that the globals can be put back at the end.
  auto* const i18nBefore = std::exchange(Comp::MainGame::i18nManager, l10n);
  auto* loader = Zelvo::Game::AddManager<SceneLoader>();
  auto* const loaderBefore = std::exchange(Comp::MainGame::sceneLoader, loader);
  std::string loaded;
  engine::Connection onLoad = world.SceneLoaded().Connect([&](const engine::Scene& scene) {
    loaded = scene.name();
    out << "scene loaded: " << loaded << "\n";
  });

  Net::GameSparksManager& online = services->Manager();
  online.DeviceLoginPlayer("", {});
  Tutorial_Intro* intro = BuildTutorialIntro(breeds);
  Player player(intro, out);
  // Lets the login and its follow-up requests finish, so their answers do not arrive in the middle
  // of the script.
  player.Until([&] { return online.IsPlayerAuthenticated() && platform::BackendClient::Instance().Outstanding() == 0; });

  const bool played = Script(player, intro, out, [&] { return !loaded.empty(); });
  // Late answers can still change the record, so they are awaited before the summary reads it.
  player.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });

  // The index is checked at both ends; without a valid selection the summary prints an empty name
  // and "not adopted".
  const Data::PlayerDogData* dog = record.SelectedDog >= 0 && record.SelectedDog < static_cast<int>(record.DogsData.size())
                                       ? &record.DogsData[static_cast<std::size_t>(record.SelectedDog)]
                                       : nullptr;
  // A script that ran to its end is not enough: the home scene must have loaded and the selected
  // dog must be adopted.
  const bool home = played && loaded == "MainMenu" && dog && dog->adopted;
  out << "summary: " << (home ? "home reached" : "home not reached") << "; player \"" << record.DisplayName
      << "\"; dog #" << record.SelectedDog << " \"" << (dog ? dog->name : "") << "\" "
      << (dog && dog->adopted ? "adopted" : "not adopted") << "; bones " << record.SoftCurrency << "; "
      << transport->requests << " requests; " << player.frames << " frames; " << warnings << " warnings, " << errors
      << " errors\n";

  // The handler writes to local variables of this function, so it is disconnected before they go.
  onLoad.Disconnect();
  // The globals are put back before the managers are removed, so they do not point at removed
  // ones.
  Comp::MainGame::sceneLoader = loaderBefore;
  Comp::MainGame::i18nManager = i18nBefore;
  Zelvo::Game::RemoveManager<SceneLoader>();
  Zelvo::Game::RemoveManager<Zelvo::I18n::LocalizationManager>();
  // The client lets go first, then the services that send through the backend's transport, and the
  // backend itself last.
  platform::BackendClient::Instance().Reset();
  services.reset();
  backend.reset();
  return home ? 0 : 1;
}

}  // namespace IntroDemo
