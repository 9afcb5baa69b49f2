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

#include <ostream>
#include <string>

#include "game/online/game_services.h"

namespace HomeDemo {
struct Run;
}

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
// Frames until every request is answered and the panels have faded.
void Settle(HomeDemo::Run& run);

// 0 when every step went as the backend decided; 1 when one did not.
int RunShelterDemo(std::ostream& out);

}  // namespace ShelterDemo
