// The per-frame cost of the input service's poll (touches and every key
// code) and of the sound service's sweep over 32 effect channels; the goal
// is under 20 µs per frame for both together.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/objects/game_object.h"
#include "engine/input/input.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/sound/sound_manager.h"

namespace {

struct BenchInput final : Zelvo::In::InputManager {
  void Poll() { ManagerUpdate(); }
};
struct BenchSound final : Zelvo::Sound::SoundManager {
  void Sweep() { ManagerUpdate(); }
};

struct Services {
  BenchInput* input = nullptr;
  BenchSound* sound = nullptr;
};

Services& Setup() {
  static Services s = [] {
    Services out;
    Zelvo::Demo::EnsureRoot();
    out.input = Zelvo::Game::AddManager<BenchInput>();
    out.sound = Zelvo::Game::AddManager<BenchSound>({std::any(32)});
    // Half of the channels busy with a long loop, as in a lively match.
    auto pant = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
    pant->audio = engine::AudioClip::Create("pant", 60);
    pant->loop = true;
    pant->maxSoundsAtOnce = 16;
    for (int i = 0; i < 16; ++i) out.sound->PlayFX(pant, false);
    // One finger held on the screen, one key held.
    engine::InputDevice::TouchDown(0, 100, 100);
    engine::InputDevice::SetKey(engine::KeyCode::UpArrow, true);
    engine::World::Get().Step(1.0f / 30);
    engine::World::Get().Step(1.0f / 30);
    return out;
  }();
  return s;
}

void BM_InputPoll(benchmark::State& state) {
  Services& s = Setup();
  for (auto _ : state) s.input->Poll();
}
BENCHMARK(BM_InputPoll);

void BM_SoundSweep32(benchmark::State& state) {
  Services& s = Setup();
  for (auto _ : state) s.sound->Sweep();
}
BENCHMARK(BM_SoundSweep32);

void BM_InputPollAndSoundSweep(benchmark::State& state) {
  Services& s = Setup();
  for (auto _ : state) {
    s.input->Poll();
    s.sound->Sweep();
  }
}
BENCHMARK(BM_InputPollAndSoundSweep);

// A whole frame of the world with both services: device sampling, the
// channels' play heads and everything else a frame does.
void BM_FrameWithInputAndSound(benchmark::State& state) {
  Setup();
  for (auto _ : state) engine::World::Get().Step(1.0f / 30);
}
BENCHMARK(BM_FrameWithInputAndSound);

}  // namespace

BENCHMARK_MAIN();
