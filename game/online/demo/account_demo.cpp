/*
 * Signs this device in to the backend and prints the account to the given stream. The work runs
 * through callbacks: the sign-in's answer asks for the server time and the dogs, while a loop
 * steps the world until the answers are in. Three local flags carry the outcome from the callbacks
 * to the printing and the exit code.
 */
#include "game/online/demo/account_demo.h"

#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/game_services.h"

namespace Net {

namespace {

// Frames of 1/30 s the demo waits for the backend at most.
constexpr int kMaxFrames = 300;

const char* SexName(EnumKorvane::DogSex sex) {
  switch (sex) {
    case EnumKorvane::DogSex::BOY: return "boy";
    case EnumKorvane::DogSex::GIRL: return "girl";
    default: return "undefined";
  }
}

void Print(std::ostream& out, const GameSparksManager& backend, const Data::GameData& record, bool newPlayer) {
  out << "Signed in as \"" << backend.DisplayName() << "\" (" << (newPlayer ? "new account" : "returning account")
      << ", id " << backend.PlayerID() << ")\n";
  out << "Server time: " << backend.ServerTimeNow().ToXmlString() << "\n";
  out << "Currencies: XP " << record.XPPoints << ", ELO " << record.EloPoints << ", bones " << record.SoftCurrency
      << ", coins " << record.HardCurrency << "\n";
  out << "Cards:";
  const auto& cards = backend.Currencies();
  if (cards.empty()) out << " none";
  // Counts are written as JSON, so a number prints plainly and a string would keep its quotes.
  for (const auto& [name, count] : cards.items()) out << " " << name << " " << count.dump();
  out << "\n";
  int adopted = 0;
  for (const auto& dog : record.DogsData) adopted += dog.adopted ? 1 : 0;
  out << "Dogs: " << adopted << " adopted of " << record.DogsData.size() << "\n";
  for (const auto& dog : record.DogsData) {
    if (!dog.adopted) continue;
    out << "  #" << dog.id << " \"" << dog.name << "\" (" << SexName(dog.sex) << "), level " << dog.level << ", cards "
        << dog.cards << ", victories " << dog.victories << "\n";
  }
}

}  // namespace

// Stands in for a dog list when the record has none: one entry per dog card, with only the id and
// the name filled in.
DogList PlainCatalogue() {
  DogList dogs;
  for (const auto& [id, cardName] : GlobalVariables::DogCards) {
    DogInfo info;
    info.id = id;
    info.developmentName = cardName;
    dogs.list.push_back(info);
  }
  return dogs;
}

int RunAccountDemo(std::ostream& out) {
  // The services the demo needs, unless the game's root already runs them.
  GameServices::Options options;
  options.record = options.manager = GameServices::Make::UnlessInstalled;
  options.root = "AccountDemo";
  std::optional<GameServices> services = GameServices::Start(std::move(options));
  if (!services) {
    out << "The backend could not start under " << engine::Application::DataPath().string() << "\n";
    return 1;
  }
  platform::BackendClient& client = platform::BackendClient::Instance();
  // Both pointers lead into services and must not be used after the reset at the end.
  Data::DataManager* data = &services->Record();
  GameSparksManager* manager = &services->Manager();
  // With a dog list the record is always indexed anew. Without one, the plain catalogue fills only
  // a record that has no dogs, and one that has some is left as it is.
  if (data->dogList)
    data->GameData().RefreshDogIndexing(*data->dogList);
  else if (data->GameData().DogsData.empty())
    data->GameData().RefreshDogIndexing(PlainCatalogue());

  bool done = false, ok = false, newPlayer = false;
  manager->DeviceLoginPlayer(GameSparksClient::AuthenticationCallback([&](const platform::AuthenticationResponse& r) {
    if (r.HasErrors()) {
      out << "Device sign-in refused: " << r.Errors().dump() << "\n";
      // Done without ok: the loop need not run out its frames, the result is 1, and the message
      // about no answer is not printed.
      done = true;
      return;
    }
    newPlayer = r.NewPlayer().value_or(false);
    // This answer does not set done, which is why the loop also waits until no request is
    // outstanding; Print shows the server time.
    manager->Get_ServerTime();
    manager->RetrieveDogData(Zelvo::Callback<bool>([&](bool read) {
      ok = read;
      done = true;
    }));
  }));
  // Gives up after 300 steps of 1/30 s, 10 s of world time.
  for (int frame = 0; frame < kMaxFrames && !(done && client.Outstanding() == 0); ++frame)
    engine::World::Get().Step(1.0f / 30.0f);

  if (ok)
    Print(out, *manager, data->GameData(), newPlayer);
  else if (!done)
    out << "The backend did not answer\n";

  // Leaves the process as it found it.
  services.reset();
  // 0 means that the dogs were read and the account printed; a refusal, a failed read or no answer
  // gives 1.
  return ok ? 0 : 1;
}

}  // namespace Net
