#pragma once
// glorp --shelter-demo: the dog shelter on the home screen, on a backend in
// this process of its own (a temporary folder, removed after). The shelter
// lists its cards from the rotation (sequence, coming-soon, prices), a bones
// shortage buys the missing bones with coins, a dog is adopted and its
// ceremony runs (sex, name, camera), a real-money shelter dog is adopted
// through the store with its ceremony, with the balances after each step;
// then an adoption with no good is refused. Every step prints what a person
// would see and what was sent and answered, and a short summary ends it.
//
// The pieces the screens' tests use too are here: the real-money shelter
// good put into the backend's catalogue, the purchase service, the
// developers' grant and the settling of frames.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/app/log.h"
#include "game/care/demo/demo_backend.h"
#include "game/online/game_services.h"
#include "game/screens/demo/home_demo.h"

namespace ShelterDemo {

// The shelter good sold for real money, the dog it adopts and its store product.
inline constexpr const char* kRealMoneyGood = "SHELTER_DOG_3";
inline constexpr int kRealMoneyDog = 3;
std::string RealMoneyProduct();

// The shipped catalogue with kRealMoneyGood sold through the store, and the
// store's offer of its product.
void SellDogForRealMoney(Net::GameServices::Options& options);
// The purchase service with the store's products, on the run's root.
void StartPurchases(HomeDemo::Run& run);
// Bones and coins by the developers' grant, which the backend takes from a
// test account only (the account is one for the grant's length).
bool Grant(HomeDemo::Run& run, int bones, int coins);
// What the traced transport prints of a request: the events and named
// requests; the account reads and clock readings are left out.
std::string Described(const platform::BackendData& request);
// Frames until every request is answered and the panels have faded.
void Settle(HomeDemo::Run& run);

// A home-screen demonstration's own surroundings: a fresh temporary data
// folder "<folder>-<pid>" (or "<folder>" in the parent named), the player's preferences cleared, the store
// restarted into it, the engine's random seeded with 7, the device's clock
// (startMs, offsetMinutes east) and the backend's fixed at startMs; every
// warning and error counted and printed; the services started, the
// backend's transport traced and the purchase service running. Close gives
// everything back and removes the folder.
class Stage {
 public:
  struct Setup {
    std::string folder;
    std::filesystem::path parent;  // empty: the system's temporary folder, the name with the process id
    std::int64_t startMs = 0;
    int offsetMinutes = 0;
    std::function<void(Net::GameServices::Options&)> configure;  // more changes to the options (another clock, say)
    CareDemo::TracedTransport::Describe describe;                // what the trace prints of a request
  };
  bool Open(HomeDemo::Run& run, std::ostream& out, Setup setup);
  void Close();

  std::shared_ptr<CareDemo::TracedTransport> transport;
  int warnings = 0, errors = 0;

 private:
  std::filesystem::path previousData_, folder_;
  engine::Log::Sink previousSink_;
  bool sinkSet_ = false;
};

// 0 when every step went as the backend decided; 1 when one did not.
int RunShelterDemo(std::ostream& out);

}  // namespace ShelterDemo
