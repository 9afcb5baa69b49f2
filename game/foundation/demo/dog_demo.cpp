/*
 * Builds a stage with four dogs, plays a timed script on them for a minute of fixed steps, and
 * turns what happened into plain records and then into text. Each pass of the loop notes the sound
 * counters, runs the script entries due, moves the dogs and the point, steps the world once, and
 * only then reads the result. A fixed random seed and fixed step make runs repeatable. The
 * printing half works from the records alone, so it needs neither the world nor the stage.
 */
#include "game/foundation/demo/dog_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/math/rotation.h"
#include "engine/render/particles.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/services/demo/change_lines.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_stage.h"
#include "game/foundation/main_game.h"
#include "game/foundation/service_fields.h"

namespace Dogs {

namespace {

constexpr float kFrame = 1.0f / 30;
// 60 seconds at 30 frames each, so 1800 frames.
constexpr int kFrames = 60 * 30;
// The order matters: the script addresses dogs by index, so dogs[1] has to be the SanBernardo and
// dogs[3] the Yorkshire.
constexpr const char* kBreeds[] = {"Labrador", "SanBernardo", "ShibaInu", "Yorkshire"};

// Plain pointers into the world, which owns the objects. They hold until the stage is taken down.
struct StageDog {
  std::string breed;
  StagePlayer* player = nullptr;
  engine::GameObject* model = nullptr;
  DogAnimator* animator = nullptr;
  DogParticles* particles = nullptr;
};

// Rounds to the nearest frame instead of cutting off, so a product that lands just under a whole
// number still hits its frame: 27.5 s is frame 825.
int Frame(double seconds) { return static_cast<int>(std::lround(seconds * 30)); }

int LiveParticles(engine::GameObject* go) {
  int n = 0;
  for (const engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true)) n += ps->particleCount();
  return n;
}

// Takes a copy of everything it reads, so the result outlives the stage. It has to be called after
// the step, while the animator still lists the events of that frame.
DemoDog Look(const StageDog& d) {
  DemoDog out;
  out.breed = d.breed;
  engine::Animator* a = d.animator->animator();
  out.state = std::string(a->CurrentStateName(0));
  out.mouth = std::string(a->CurrentStateName(1));
  for (const auto& e : a->EventsFired()) out.events.push_back(e.function);
  if (auto* t = d.model->GetComponent<engine::TimelinePlayer>())
    for (const std::string& e : t->EventsFired()) out.events.push_back(e);
  // Counts the way back too: once the target is dropped, a blend above 0 keeps this true until the
  // head is home.
  out.tracking = d.animator->isLookingAtTarget() || d.animator->blendIK() > 0;
  if (const engine::Transform* head = d.animator->headTransform.Get())
    out.headTurn = engine::Angle(head->forward(), d.model->transform()->forward());
  for (engine::GameObject* go : d.particles->Instances()) out.effects.push_back({go->Name(), LiveParticles(go)});
  if (auto* dust = d.model->GetComponent<DogDiggingParticles>())
    for (const auto& s : dust->spawned())
      if (s && !s->IsDestroyRequested()) out.effects.push_back({s->Name(), LiveParticles(s.Get())});
  return out;
}

}  // namespace

std::vector<DogDemoFrame> RunDogDemo() {
  Zelvo::Demo::EnsureRoot();
  auto* sound = Zelvo::Game::GetManager<Zelvo::Sound::SoundManager>();
  // A running service is reused. Otherwise one is added with 32 effect channels.
  if (!sound) sound = Zelvo::Game::AddManager<Zelvo::Sound::SoundManager>({std::any(32)});
  // The root's sound service when it runs one; the field gets back what it held.
  Comp::ServiceFields services;
  if (!Comp::MainGame::soundManager) services.Set(Comp::MainGame::soundManager, sound);
  // Some behaviour, such as the pauses while calling the owner, is random. The fixed seed makes
  // two runs agree frame by frame.
  engine::Random::InitState(20240601);
  engine::World& world = engine::World::Get();

  engine::GameObject* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  camera->transform()->SetPosition({0, 4, -10});
  engine::GameObject* point = engine::GameObject::Create("Moving point");

  std::vector<StageDog> dogs;
  for (int i = 0; i < 4; ++i) {
    StageDog d;
    d.breed = kBreeds[i];
    d.player = engine::GameObject::Create(d.breed + " player")->AddComponent<StagePlayer>();
    d.player->isPlayer = i == 0;  // the first is the local human's, the others remote
    d.player->playerNumber = i;
    // Puts the four side by side at x = -3, -1, 1 and 3, all starting from z = 0.
    d.player->transform()->SetPosition({-3.0f + 2.0f * static_cast<float>(i), 0, 0});
    d.model = DogModel::Create("Dogs/Models/" + d.breed + "_MainMenu", d.player->transform());
    if (!d.model) continue;
    d.animator = d.model->GetComponent<DogAnimator>();
    d.particles = d.model->GetComponent<DogParticles>();
    dogs.push_back(d);
  }
  // The script and the loop use the indexes 0 to 3 directly, so they cannot run with fewer dogs.
  if (dogs.size() != 4) {
    engine::Log::Error("Dog demonstration: the stage needs a dog of each breed");
    for (StageDog& d : dogs) world.Destroy(d.player->gameObject());
    world.Destroy(camera);
    world.Destroy(point);
    return {};
  }

  // The script: frame -> what happens just before it.
  std::map<int, std::vector<std::pair<std::string, std::function<void()>>>> script;
  auto at = [&](double seconds, std::string what, std::function<void()> act) {
    script[Frame(seconds)].emplace_back(std::move(what), std::move(act));
  };
  // Turns an action on one dog into an action on all four, with the index passed along so that
  // dogs can get different feelings or heights. The dog list is captured by reference and read
  // only when the entry runs, so it has to outlive the script.
  auto each = [&](auto f) {
    return [&dogs, f] {
      for (std::size_t i = 0; i < dogs.size(); ++i) f(dogs[i], static_cast<int>(i));
    };
  };
  const DogFeelings::FeelingStates feelings[] = {DogFeelings::FeelingStates::HAPPY, DogFeelings::FeelingStates::SAD,
                                                 DogFeelings::FeelingStates::ANXIOUS, DogFeelings::FeelingStates::NAUGHTY};
  const FountainType heights[] = {FountainType::HIGH, FountainType::MEDIUM, FountainType::LOW, FountainType::HIGH};
  at(0, "walk", [] {});
  // The entry is only a label. The speed worked out in the frame loop does the moving.
  at(3, "run", [] {});
  at(6, "stand", [] {});
  at(8, "feelings HAPPY SAD ANXIOUS NAUGHTY",
     each([&](StageDog& d, int i) { d.animator->SetFeelingState(feelings[i]); }));
  at(9, "touch HEAD", each([](StageDog& d, int) { d.animator->PlayIdleBreaker(TouchZone::HEAD); }));
  at(12, "touch BUTT", each([](StageDog& d, int) { d.animator->PlayIdleBreaker(TouchZone::BUTT); }));
  at(15, "touch TAIL", each([](StageDog& d, int) { d.animator->PlayIdleBreaker(TouchZone::TAIL); }));
  at(18, "drink HIGH MEDIUM LOW HIGH", each([&](StageDog& d, int i) { d.animator->SetDrinkAnimation(true, heights[i]); }));
  at(23, "stop drinking", each([&](StageDog& d, int i) { d.animator->SetDrinkAnimation(false, heights[i]); }));
  at(25, "bath", each([](StageDog& d, int) {
       d.animator->SetFeelingState(DogFeelings::FeelingStates::HAPPY);
       d.animator->StartBathActivity();
     }));
  at(26, "soap EARS", each([](StageDog& d, int) { d.animator->PlayBathTouchZone(TouchZone::EARS); }));
  at(27.5, "shower HEAD", each([](StageDog& d, int) { d.animator->PlayShowerTouchZone(TouchZone::HEAD); }));
  at(29, "soap HEAD", each([](StageDog& d, int) { d.animator->PlayBathTouchZone(TouchZone::HEAD); }));
  // The touch zone is stopped before stretching starts, so the soap pose of the entry at 29 s does
  // not carry over.
  at(30.5, "brush", each([](StageDog& d, int) {
       d.animator->StopBathTouchZone();
       d.animator->PlayStretchingAnimation(true);
     }));
  at(33, "shake", each([](StageDog& d, int) {
       d.animator->PlayStretchingAnimation(false);
       d.animator->PlayBathShake();
     }));
  at(35, "bath over", each([](StageDog& d, int) { d.animator->EndBathActivity(); }));
  at(36, "call the owner", each([](StageDog& d, int) { d.animator->CallOwner(true); }));
  at(46, "stop calling", each([](StageDog& d, int) { d.animator->CallOwner(false); }));
  at(47, "look at the moving point", each([&](StageDog& d, int) { d.animator->StartLookAt(point->transform(), {}); }));
  at(50, "breed effects", [&] {
    // Each cast gives null for the other breeds, so every dog gets just the skill of its own kind.
    for (StageDog& d : dogs) {
      if (auto* l = dynamic_cast<LabradorParticles*>(d.particles)) l->SkillUniqueIdle();
      if (auto* s = dynamic_cast<SanBernardoParticles*>(d.particles)) s->SkillUnique(5, 0.5f);
      if (auto* s = dynamic_cast<ShibaInuParticles*>(d.particles)) s->SkillUnique(3.75f);
      if (auto* y = dynamic_cast<YorkshireParticles*>(d.particles)) y->SkillUnique(4, 1.5f, 2);
    }
  });
  at(53, "whistle and charm", [&] {
    if (auto* l = dynamic_cast<LabradorParticles*>(dogs[0].particles)) l->StopSkillUniqueIdle();
    dogs[1].particles->SkillWhistleUI(1);
    dogs[2].particles->SkillWhistleScare(2);
    dogs[3].particles->SkillTurboChargeCharmedStart();
  });
  at(55, "dig", [&] {
    // Ends the charm started two seconds earlier before the digging begins.
    dogs[3].particles->SkillTurboChargeCharmedEnd();
    dogs[3].animator->SetGiftParameter(true);
    if (auto* dust = dogs[3].model->GetComponent<DogDiggingParticles>()) dust->StartDigging();
  });
  at(56, "stop looking", each([](StageDog& d, int) { d.animator->StopLookAt(); }));
  at(58, "StopDigging", [&] {
    dogs[3].animator->SetGiftParameter(false);
    // Delivered by name, so renaming the receiving method would not show up as a compile error
    // here.
    dogs[3].model->SendMessage("StopDigging");
  });

  std::vector<DogDemoFrame> frames;
  frames.reserve(kFrames);
  for (int f = 1; f <= kFrames; ++f) {
    DogDemoFrame frame;
    frame.frame = f;
    std::vector<int> plays;
    // Noted before the script and the step, so a sound started by either shows up as a higher
    // count afterwards. A channel with no source counts as 0.
    for (const auto& c : sound->EffectChannels()) plays.push_back(c.second() ? c.second()->playCount() : 0);
    if (auto it = script.find(f); it != script.end())
      for (auto& [what, act] : it->second) {
        frame.script.push_back(what);
        act();
      }
    // Time at the start of the frame, so frame 1 has 0. Frame 91 has exactly 3 and is the first at
    // running speed, and frame 181 has 6 and is the first to stand.
    const double t = (f - 1) / 30.0;
    const float speed = t < 3 ? 1.5f : t < 6 ? 8.0f : 0.0f;
    for (StageDog& d : dogs)
      d.player->transform()->SetPosition(d.player->transform()->position() + engine::Vector3{0, 0, speed * kFrame});
    const float angle = static_cast<float>(t) * 1.2566371f;  // a turn in 5 s
    // Circles in front of the dogs, at times behind their cones.
    const float front = dogs[0].player->transform()->position().z + 4;
    point->transform()->SetPosition({4 * std::sin(angle), 1.2f, front + 3 * std::cos(angle)});
    // Everything is in place by now, so the records below show the dogs' reaction to this frame's
    // script and positions.
    world.Step(kFrame);
    frame.time = f / 30.0;
    for (const StageDog& d : dogs) frame.dogs.push_back(Look(d));
    for (std::size_t i = 0; i < sound->EffectChannels().size(); ++i) {
      const engine::AudioSource* s = sound->EffectChannels()[i].second().Get();
      // Only a channel whose count went up has started something. A channel added during the frame
      // has no earlier count to compare with and is passed over, as is one without a clip.
      if (!s || i >= plays.size() || s->playCount() <= plays[i] || !s->clip) continue;
      frame.sounds.push_back({s->clip->name(), s->spatialBlend > 0, s->transform()->position()});
    }
    frames.push_back(std::move(frame));
  }

  // Take the stage down.
  for (StageDog& d : dogs) world.Destroy(d.player->gameObject());
  world.Destroy(camera);
  world.Destroy(point);
  // The sound service can outlive the stage, so its effects are stopped explicitly.
  sound->StopAllFX();
  // One more step, not recorded, lets the requested destructions take place before returning.
  world.Step(kFrame);
  return frames;
}

// Feeds each frame into the change printer, which leaves out values that stayed the same, and adds
// up totals for each breed along the way for the closing summary.
void PrintDogDemo(const std::vector<DogDemoFrame>& frames, std::ostream& out) {
  Zelvo::Demo::ChangeLines lines(out);
  struct Tally {
    int events = 0;
    int trackedFrames = 0;
    float widestTurn = 0;
    std::set<std::string> effects;
  };
  std::map<std::string, Tally> tallies;
  std::vector<std::string> breeds;
  int sounds = 0;
  for (const DogDemoFrame& f : frames) {
    for (const DemoDog& d : f.dogs) {
      // The map sorts its keys, so this list keeps the order in which breeds first appear. The
      // check has to come before the next line, which inserts the breed.
      if (!tallies.count(d.breed)) breeds.push_back(d.breed);
      Tally& t = tallies[d.breed];
      lines.Value(d.breed, d.state + "/" + d.mouth);
      lines.Value(d.breed + " head", d.tracking ? "tracking" : "");
      if (d.tracking) {
        ++t.trackedFrames;
        // The size of the turn counts, whichever way the head goes.
        t.widestTurn = std::max(t.widestTurn, std::fabs(d.headTurn));
      }
      for (const std::string& e : d.events) {
        lines.Event(d.breed + " !" + e);
        ++t.events;
      }
      // The effects alive, by name: their particles come and go every frame.
      std::string alive;
      for (const DemoEffect& e : d.effects) {
        alive += (alive.empty() ? "fx:" : " fx:") + e.name;
        t.effects.insert(e.name);
      }
      lines.Value(d.breed + " effects", alive);
    }
    for (const DemoSound& s : f.sounds) {
      // Stays as it is for a sound without a place, and is overwritten for a positional one.
      char where[64] = " flat";
      if (s.positional)
        std::snprintf(where, sizeof where, " at (%.1f, %.1f, %.1f)", s.position.x, s.position.y, s.position.z);
      lines.Event("sound " + s.clip + where);
      ++sounds;
    }
    for (const std::string& s : f.script) lines.Event("<- " + s);
    char head[48];
    std::snprintf(head, sizeof head, "frame %4d t=%6.3f", f.frame, f.time);
    lines.EndFrame(head);
  }
  out << lines.Summary() << "; " << sounds << " sounds started\n";
  for (const std::string& breed : breeds) {
    const Tally& t = tallies[breed];
    std::string effects;
    for (const std::string& e : t.effects) effects += (effects.empty() ? "" : ", ") + e;
    char turn[32];
    std::snprintf(turn, sizeof turn, "%.0f deg", t.widestTurn);
    // Asks for the plain breed key, which carries the state and mouth pair. Head and effects are
    // reported under keys of their own.
    out << "  " << breed << ": " << lines.Changes(breed) << " state changes, " << t.events << " events, head tracking "
        << t.trackedFrames << " frames (widest turn " << turn << "), effects " << (effects.empty() ? "none" : effects)
        << "\n";
  }
}

}  // namespace Dogs
