// Two clients of one match agree on what a skill did. The user's client
// drives the user (and the two rivals); the victim's client drives the dog
// beside it. Each client runs on its own fresh world, one after the other,
// with the same seeds, dogs and places. The user's client runs first and
// records what it sends (skill ops 600 to 602, the victims it chose of op
// 603, the counts of op 505, the ball's records of op 701, the poses, tanks
// and peeing states of ops 101 to 103); the victim's client is fed those as
// the network delivers them, then the user's client again with what the
// victim's sent, until neither changes what it sends. The last two runs must
// end alike: each dog's states in the same order and near the same frames,
// stuns, colour slots, which cells each team painted, where each ball's
// disc went, bonesticks per dog, dropped bonesticks, the in-match messages
// and the tanks.
//
// The network: with no lag every packet arrives in the frame after it was
// sent, where the online client hears its session. With a lag of L frames
// each packet takes up to L frames more, drawn for it; the reliable ones
// keep their order, the unreliable ones (poses, tanks, peeing states) are
// lost one time in five, and one that arrives after a later one is dropped,
// as the sequenced channel does.
//
// Dogs walk across an effect's radius about when the effect chooses its
// victims from where the dogs stand, and onto a bone or into a ball, where
// each client sees the others' dogs a few frames late.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/random.h"
#include "engine/objects/component.h"
#include "engine/objects/execution_order.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/input/player_input.h"
#include "game/match/match_events.h"
#include "game/match/match_packets.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/green_ball.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_message.h"
#include "game/match/skills/skill_packets.h"
#include "game/match/skills/skill_replication.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/online_events.h"

namespace {

using engine::Vector3;
using Record = Net::DataWhenTrigger;

constexpr float kFrameTime = 1.0f / 30;
constexpr int kDogs = 4;
constexpr int kUser = 0;
constexpr int kVictim = 1;  // the other client's human
constexpr int kRival = 2;   // a computer dog the user's client drives
constexpr int kAimFrame = 10;
constexpr int kUseFrame = 15;
constexpr int kRivalBonesticks = 3;
// Between the bounds, so that the radii reach the dog beside the user: two
// dogs side by side keep a little more than 3 apart.
constexpr int kLevel = 6;
constexpr std::uint32_t kSeed = 7;

// The user faces east; dog 1 stands close in front of it, dog 2 a little
// farther to the side, dog 3 far off.
struct Place {
  Vector3 at;
  float yaw;
};
constexpr Place kPlaces[kDogs] = {{{3, 0, 4}, 90}, {{5, 0, 4}, 270}, {{3, 0, 8}, 180}, {{10, 0, -8}, 0}};

// One packet as the other client receives it.
struct Sent {
  int frame = 0;  // the frame it arrives at without lag
  int opCode = 0;
  int player = 0;
  int value = 0;     // skill id, bonestick count, drinking or peeing flag
  float amount = 0;  // op 102's tank
  Record record{};     // op 701
  Net::SkillVictims choice{};  // op 603
  Vector3 position{};  // op 101
  engine::Vector4 rotation{};
};

constexpr int kPose = 101;

bool Unreliable(int opCode) {
  return opCode == kPose || opCode == MatchPackets::OC_GAMEPLAY_PEE_AMOUNT ||
         opCode == MatchPackets::OC_GAMEPLAY_PEE_STATE;
}

// A number drawn from a packet's place in what was sent, so a packet sent
// again in a later round is delayed and lost alike.
std::uint32_t Draw(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint64_t x = (static_cast<std::uint64_t>(a) << 40) ^ (static_cast<std::uint64_t>(b) << 20) ^ c;
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return static_cast<std::uint32_t>(x ^ (x >> 31));
}

// The packets of one client in the order the other receives them, each with
// the frame it arrives at; lost ones left out.
struct Arrival {
  int frame;
  const Sent* packet;
};
std::vector<Arrival> Deliveries(const std::vector<Sent>& sent, int lag) {
  struct Timed {
    int frame;
    std::size_t index;
  };
  std::vector<Timed> timed;
  int reliable = 0;  // the latest arrival of a reliable packet so far
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const Sent& s = sent[i];
    int same = 0;  // earlier packets of the same frame, op and dog
    for (std::size_t j = 0; j < i; ++j)
      same += sent[j].frame == s.frame && sent[j].opCode == s.opCode && sent[j].player == s.player ? 1 : 0;
    const std::uint32_t key = static_cast<std::uint32_t>(s.opCode * 8 + s.player);
    const std::uint32_t draw = Draw(static_cast<std::uint32_t>(s.frame), key, static_cast<std::uint32_t>(same));
    const int delay = lag > 0 ? static_cast<int>(draw % static_cast<std::uint32_t>(lag + 1)) : 0;
    if (Unreliable(s.opCode)) {
      if (lag > 0 && (draw >> 16) % 5 == 0) continue;
      timed.push_back({s.frame + delay, i});
    } else {
      reliable = std::max(reliable, s.frame + delay);
      timed.push_back({reliable, i});
    }
  }
  std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
  std::vector<Arrival> out;
  std::size_t newestUnreliable = 0;
  bool anyUnreliable = false;
  for (const Timed& t : timed) {
    if (Unreliable(sent[t.index].opCode)) {
      if (anyUnreliable && t.index < newestUnreliable) continue;  // came after a later one
      newestUnreliable = t.index;
      anyUnreliable = true;
    }
    out.push_back({t.frame, &sent[t.index]});
  }
  return out;
}

struct DogState {
  bool rooted = false;  // a skill keeps it from obeying its controls
  bool held = false;
  int colourSlot = 0;
  bool operator==(const DogState&) const = default;
};

// A dog's state from a frame on.
struct Change {
  int frame;
  DogState state;
};

struct Message {
  Skill_ID skill;
  int user;
  std::vector<int> victims;
  bool operator==(const Message&) const = default;
};

struct Outcome {
  std::vector<Sent> sent;
  std::vector<std::vector<Change>> changes;  // by player number
  std::vector<float> longestStun;            // by player number, seconds
  // Each dog's bonestick counts in the order they changed: a count another
  // device reports (op 505) arrives a frame late, so frames may differ by one.
  std::vector<std::vector<int>> bonesticks;
  std::vector<std::optional<int>> cells;  // each grid cell's owner at the end
  int dropped = 0;                        // bonesticks lying in the arena at the end
  std::vector<Message> messages;
  std::vector<float> tanks;  // at the end
  // A walker's distance from the user at the frame the effect chooses, on
  // the client that drives it.
  std::vector<float> distanceAtChoice;
  float radius = 0;  // the one the walkers cross
  int frames = 0;
  std::vector<int> walkers;  // the dogs that walked
  // Where each green ball's disc was painted, by ball id.
  std::vector<std::pair<int, Vector3>> discs;
};

std::string Describe(const DogState& d) {
  return std::string(d.rooted ? "rooted " : "") + (d.held ? "held " : "") + "slot " + std::to_string(d.colourSlot);
}

// Where the bone of a fake stickbone is taken: the user steps aside once it
// rests, and dog 1 and dog 2 step onto the user's old spot at once, each on
// the client that drives it.
constexpr int kStepAsideFrame = kUseFrame + 60;
constexpr int kPickFrame = kUseFrame + 70;

// The frame an effect chooses its victims from where the dogs stand, on the
// user's client: the howl at the end of its 1.2 s wind-up, the fart's ring
// at its last and widest of six frames after its 1.1 s.
int ChoiceFrame(Skill_ID skill) {
  if (skill == Skill_ID::SPOOKY_HOWL) return kUseFrame + 36;
  if (skill == Skill_ID::MEGA_FART) return kUseFrame + 33 + 5;
  return 0;
}
// Frames a walker walks before it crosses the radius: it starts outside the
// 3 that two dogs keep between them.
constexpr int kLead = 6;

// A player's controls steering a dog for a while, on the client that drives
// it: the charger runs into the dogs ahead; the ball's target walks into the
// ball and keeps steering through its stun, so it pees again on its own
// device and the others must hear of it; walkers cross an effect's radius.
class Stride : public PlayerInput {
 public:
  void Steer(Vector3 direction) { _movementDirection = direction; }
};
struct Walk {
  int dog = -1;
  int from = 0, to = 0;
  Vector3 direction;
  enum class While { Free, Stunned, Always } when = While::Always;
};

// Work the test does inside a frame, in the phase of its order: the
// controls before the dogs move, the packets after, where the online
// client's service hears its session.
template <int Order>
class InFrame : public engine::Component {
 public:
  static constexpr int kExecutionOrder = Order;
  std::function<void()> run;

 protected:
  void Update() override {
    if (run) run();
  }
};

// A skill, and the most frames a packet takes on top of the one to the next frame.
using Case = std::tuple<Skill_ID, int>;

class TwoClientsTest : public Zelvo::Testing::FrameTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Where the dogs stand and who walks, for this skill. Walkers cross the
  // radius of an effect that chooses from where the dogs stand at about the
  // frame it chooses: dog 1 outward (east), dog 2 inward (from the south).
  struct Layout {
    Place places[kDogs];
    std::vector<Walk> walks;
    float radius = 0;  // the radius the walkers cross
  };
  static Layout LayoutOf(Skill_ID skill, const Skill& asset, const std::vector<MatchDog::Parts>& dogs) {
    Layout l;
    std::copy(std::begin(kPlaces), std::end(kPlaces), std::begin(l.places));
    const Vector3 user = kPlaces[kUser].at;
    if (skill == Skill_ID::TURBO_CHARGE) l.walks.push_back({kUser, kUseFrame, kUseFrame + 45, {1, 0, 0}});
    if (skill == Skill_ID::GREEN_BALL) {
      l.places[kVictim] = {{9, 0, 4}, 270};
      l.walks.push_back({kVictim, 5, kUseFrame + 90, {-1, 0, 0}, Walk::While::Free});
      l.walks.push_back({kVictim, 5, kUseFrame + 90, {1, 0, 0}, Walk::While::Stunned});
    }
    if (const int choice = ChoiceFrame(skill)) {
      const float r = l.radius = asset.GetParam1Value(kLevel);
      auto speed = [&](int p) { return dogs[static_cast<std::size_t>(p)].movement->speedMovement; };
      const float lead = (static_cast<float>(kLead) + 0.5f) * kFrameTime;
      l.places[kVictim] = {user + Vector3{1, 0, 0} * (r - speed(kVictim) * lead), 90};
      l.walks.push_back({kVictim, choice - kLead, choice + 6, {1, 0, 0}});
      l.places[kRival] = {user + Vector3{0, 0, -1} * (r + speed(kRival) * lead), 0};
      l.walks.push_back({kRival, choice - kLead, choice + 3, {0, 0, 1}});
    }
    return l;
  }

  // One client's run. localHuman is the dog of the person holding it; the
  // user's client also drives the two rivals.
  Outcome Run(int localHuman, const std::vector<Sent>& incoming) {
    engine::World world;
    engine::World::Current current = world.MakeCurrent();
    Zelvo::Demo::EnsureRoot();
    engine::Random::InitState(kSeed);
    Zelvo::RandomHelper::Seed(kSeed);
    const Skill_ID skillId = std::get<0>(GetParam());
    const int lag = std::get<1>(GetParam());
    const std::shared_ptr<const SkillSetScriptable> catalogue = SkillSetScriptable::Shipped();
    const Skill* skill = catalogue ? catalogue->GetSkillByID(static_cast<int>(skillId)).get() : nullptr;
    const bool usersClient = localHuman == kUser;
    std::vector<Stride*> strides(kDogs, nullptr);
    MatchScene::Options build = MatchScene::Stage();
    build.dogs = kDogs;
    build.dog = [&](int p, const MatchScene::Scene&) {
      MatchScene::Dog dog;
      dog.breed = p;
      MatchDog::Options& o = dog.options;
      o.name = "Dog " + std::to_string(p);
      o.playerNumber = p;
      o.isAI = p >= 2;
      o.driven = p == localHuman || (usersClient && o.isAI);
      o.control = MatchDog::Control::None;
      o.position = kPlaces[p].at;
      o.yawDegrees = kPlaces[p].yaw;
      o.level = kLevel;
      if (o.driven)
        dog.setUp = [&strides, p](const MatchDog::Parts& parts) {
          Stride* stride = parts.object->AddComponent<Stride>();
          strides[static_cast<std::size_t>(p)] = stride;
          parts.movement->SetInputModule(stride);
          parts.glorp->_input = stride;
        };
      return dog;
    };
    std::optional<MatchScene::Scene> scene = MatchScene::Build(build);
    SkillCenter* center = scene ? scene->skills : nullptr;
    EXPECT_TRUE(skill && scene && center);
    if (!skill || !scene || !center) return {};

    std::vector<MatchDog::Parts>& dogs = scene->dogs;
    auto skillsOf = [&](int p) { return dogs[static_cast<std::size_t>(p)].object->GetComponent<PlayerSkills>(); };

    Outcome out;
    int stamp = 0;
    SkillPackets::SetWatcher([&](const SkillPackets::Packet& p) {
      out.sent.push_back({.frame = stamp, .opCode = p.opCode, .player = p.player, .value = p.value});
    });
    SkillPackets::SetBallWatcher([&](const Record& r) {
      out.sent.push_back({.frame = stamp, .opCode = SkillPackets::OC_GREEN_BALL_BOUNCE, .record = r});
    });
    SkillPackets::SetVictimsWatcher([&](const Net::SkillVictims& c) {
      out.sent.push_back({.frame = stamp, .opCode = SkillPackets::OC_SKILL_VICTIMS, .player = c.user, .choice = c});
    });
    MatchPackets::SetWatcher([&](const MatchPackets::Packet& p) {
      out.sent.push_back(
          {.frame = stamp, .opCode = p.opCode, .player = p.player, .value = p.flag, .amount = p.amount});
    });
    Zelvo::Subscriptions on;
    on.On<SkillMessageData>(UsedEvents::SendIngameSkillMessage, [&](const SkillMessageData& m) {
      out.messages.push_back({m.skillID, m.userID, m.victimIDs.value_or(std::vector<int>{})});
    });

    world.Step(0);
    const auto& effects = center->Effects();
    if (std::none_of(effects.begin(), effects.end(), [&](const auto& e) { return e && e->skillID == skillId; })) {
      StopWatching();
      return {};
    }
    // Every client sets the dogs out alike before the first frame.
    const Layout layout = LayoutOf(skillId, *skill, dogs);
    out.radius = layout.radius;
    for (const Walk& w : layout.walks)
      if (std::find(out.walkers.begin(), out.walkers.end(), w.dog) == out.walkers.end()) out.walkers.push_back(w.dog);
    for (int p = 0; p < kDogs; ++p) {
      const Place& at = layout.places[p];
      dogs[static_cast<std::size_t>(p)].net->PlaceAt(at.at, engine::Quaternion::Euler(0, at.yaw, 0));
    }
    PlayerSkills* user = skillsOf(kUser);
    user->skill1 = skill;
    user->cooldownPercentageOnMatchStart = 1;
    user->SetCurrentBonesticks(skill->cost);
    for (int p = 1; p < kDogs; ++p) skillsOf(p)->SetCurrentBonesticks(kRivalBonesticks);
    Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);

    out.changes.resize(kDogs);
    out.longestStun.assign(kDogs, 0);
    out.bonesticks.resize(kDogs);
    out.distanceAtChoice.assign(kDogs, -1);
    const std::vector<Arrival> arrivals = Deliveries(incoming, lag);
    std::size_t next = 0;
    int f = 0;
    auto driven = [&](int p) { return dogs[static_cast<std::size_t>(p)].net->IsPlayer(); };
    engine::GameObject* hooks = engine::GameObject::Create("TestHooks");
    hooks->AddComponent<InFrame<engine::ExecutionOrder::Default>>()->run = [&] {
      for (; next < arrivals.size() && arrivals[next].frame <= f; ++next)
        Deliver(*arrivals[next].packet, dogs, !usersClient);
    };
    hooks->AddComponent<InFrame<engine::ExecutionOrder::Input>>()->run = [&] {
      if (usersClient && f == kAimFrame) user->ShowSkillRange(1);
      if (usersClient && f == kUseFrame) user->UseSkill(1);
      for (int p = 0; p < kDogs; ++p) {
        Stride* stride = strides[static_cast<std::size_t>(p)];
        if (!stride) continue;
        const bool stunned = dogs[static_cast<std::size_t>(p)].movement->IsMovementAffectedBySkill();
        Vector3 steer;
        for (const Walk& w : layout.walks) {
          const bool now = w.when == Walk::While::Always || (w.when == Walk::While::Stunned) == stunned;
          if (w.dog == p && f >= w.from && f < w.to && now) steer = w.direction;
        }
        stride->Steer(steer);
        // Only the ball's target pees by its controls (through its stun); a
        // walker's trail is not the skill's.
        if (skillId != Skill_ID::GREEN_BALL) dogs[static_cast<std::size_t>(p)].glorp->_input = nullptr;
      }
      if (skillId == Skill_ID::FAKE_STICKBONE) {
        const engine::Quaternion facing = engine::Quaternion::Identity();
        if (f == kStepAsideFrame && driven(kUser)) dogs[kUser].net->PlaceAt({3, 0, -2}, facing);
        if (f == kPickFrame)
          for (int p : {kVictim, kRival})
            if (driven(p)) dogs[static_cast<std::size_t>(p)].net->PlaceAt(kPlaces[kUser].at, facing);
      }
    };
    const int frames = kUseFrame + static_cast<int>(std::ceil(9.0f / kFrameTime));
    out.frames = frames;
    for (f = 1; f <= frames; ++f) {
      // What is sent during the frame arrives in the next one at the soonest.
      stamp = f + 1;
      world.Step(kFrameTime);
      for (int p = 0; p < kDogs; ++p) {
        const MatchDog::Parts& d = dogs[static_cast<std::size_t>(p)];
        DogState s;
        s.rooted = d.movement->IsMovementAffectedBySkill();
        s.held = d.movement->IsHeld();
        if (const auto* selector = d.object->GetComponent<DogSelector>()) s.colourSlot = selector->ColorID();
        std::vector<Change>& changes = out.changes[static_cast<std::size_t>(p)];
        if (changes.empty() || !(changes.back().state == s)) changes.push_back({f, s});
        std::vector<int>& counts = out.bonesticks[static_cast<std::size_t>(p)];
        if (const int n = skillsOf(p)->CurrentBonesticks(); counts.empty() || counts.back() != n) counts.push_back(n);
        float stun = center->StunTimer(p);
        for (const auto& effect : center->Effects())
          if (effect) stun = std::max(stun, effect->StunTimeLeft(p));
        out.longestStun[static_cast<std::size_t>(p)] = std::max(out.longestStun[static_cast<std::size_t>(p)], stun);
        if (f == ChoiceFrame(skillId) && d.net->IsPlayer())
          out.distanceAtChoice[static_cast<std::size_t>(p)] =
              Vector3::Distance(d.object->transform()->position(), dogs[kUser].object->transform()->position());
      }
      for (const GreenBall* ball : world.FindObjectsOfType<GreenBall>()) {
        const bool seen = std::any_of(out.discs.begin(), out.discs.end(),
                                      [&](const auto& d) { return d.first == ball->BallID(); });
        if (!seen && ball->peeRenderer && ball->peeRenderer->enabled() && ball->peeTransform)
          out.discs.push_back({ball->BallID(), ball->peeTransform->position()});
      }
      // Every dog driven here sends its pose each frame.
      for (const MatchDog::Parts& d : dogs)
        if (d.net->IsPlayer()) {
          const engine::Quaternion q = d.object->transform()->rotation();
          out.sent.push_back({.frame = f + 1,
                              .opCode = kPose,
                              .player = d.net->PlayerNumber(),
                              .position = d.object->transform()->position(),
                              .rotation = {q.x, q.y, q.z, q.w}});
        }
    }
    if (GridGenerator* grid = scene->arena.grid)
      for (const auto& node : grid->Nodes()) out.cells.push_back(node.owner());
    out.dropped = static_cast<int>(world.FindObjectsOfType<Bonestick_GreenBall>().size());
    for (const MatchDog::Parts& d : dogs) out.tanks.push_back(d.glorp->peeAmount);
    StopWatching();
    return out;
  }
  static void StopWatching() {
    SkillPackets::SetWatcher({});
    SkillPackets::SetBallWatcher({});
    SkillPackets::SetVictimsWatcher({});
    MatchPackets::SetWatcher({});
  }

  // As the packet dispatch and the roster hand a packet on; fromUsersClient:
  // the sender drives the user and the rivals, else the victim.
  static void Deliver(const Sent& s, const std::vector<MatchDog::Parts>& dogs, bool fromUsersClient) {
    using Skill = Zelvo::Notifications<int, int>;
    NetPlayerController* net =
        s.player >= 0 && s.player < kDogs ? dogs[static_cast<std::size_t>(s.player)].net : nullptr;
    switch (s.opCode) {
      case SkillPackets::OC_USES_SKILL:
        return Skill::Invoke(UsedEvents::PlayerUsesSkill, s.player, s.value);
      case SkillPackets::OC_CLICK_SKILL:
        return Skill::Invoke(UsedEvents::PlayerClickSkill, s.player, s.value);
      case SkillPackets::OC_UNCLICK_SKILL:
        return Skill::Invoke(UsedEvents::PlayerUnclickSkill, s.player, s.value);
      case SkillPackets::OC_BONESTICK_AMOUNT:
        return Skill::Invoke(UsedEvents::RefreshPlayerBonestickCount, s.player, s.value);
      case SkillPackets::OC_GREEN_BALL_BOUNCE: {
        Record r = s.record;
        r.fromThrowersDevice = (Record::Thrower(r.ballID) != kVictim) == fromUsersClient;
        return Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, r);
      }
      case SkillPackets::OC_SKILL_VICTIMS:
        return Zelvo::Notifications<Net::SkillVictims>::Invoke(UsedEvents::SkillVictimsChosen, s.choice);
      case kPose:
        if (net && !net->IsPlayer()) {
          net->SetPosition(s.position);
          net->SetRotation(s.rotation);
        }
        return;
      case MatchPackets::OC_GAMEPLAY_PEE_AMOUNT:
        if (net && !net->IsPlayer()) net->SetPeeAmount(s.amount, s.value);
        return;
      case MatchPackets::OC_GAMEPLAY_PEE_STATE:
        if (net && !net->IsPlayer()) net->SetPeeingState(s.value != 0);
        return;
      default:
        ADD_FAILURE() << "a packet of op " << s.opCode << " the test does not deliver";
    }
  }
};

// Every value of every packet: a tank or a ball's record that changed is a
// change the other client has not heard.
bool SameSends(const std::vector<Sent>& a, const std::vector<Sent>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Sent& x, const Sent& y) {
    const Record &r = x.record, &q = y.record;
    return x.frame == y.frame && x.opCode == y.opCode && x.player == y.player && x.value == y.value &&
           x.amount == y.amount && x.position == y.position && x.rotation == y.rotation && r.ballID == q.ballID &&
           r.position == q.position && r.direction == q.direction && r.destroyBall == q.destroyBall &&
           r.playerID == q.playerID && x.choice == y.choice;
  });
}

TEST_P(TwoClientsTest, TheUsersClientAndTheVictimsClientEndAlike) {
  const Skill_ID skill = std::get<0>(GetParam());
  const int lag = std::get<1>(GetParam());
  Outcome user = Run(kUser, {});
  if (!HasFailure() && user.frames == 0) GTEST_SKIP() << "the skill center has no effect for this skill yet";
  // Each client in turn is fed what the other sent last, until the user's
  // client sends what it sent the time before: then each of the last two
  // runs heard exactly what the other sent.
  Outcome victim;
  bool settled = false;
  for (int round = 0; round < 4 && !settled; ++round) {
    victim = Run(kVictim, user.sent);
    Outcome again = Run(kUser, victim.sent);
    settled = SameSends(again.sent, user.sent);
    user = std::move(again);
  }
  ASSERT_TRUE(settled) << "the two clients' packets never settle";
  ASSERT_EQ(user.frames, victim.frames);
  EXPECT_EQ(std::count_if(user.sent.begin(), user.sent.end(),
                          [](const Sent& s) { return s.opCode == SkillPackets::OC_USES_SKILL; }),
            1);
  // The walkers cross where the test means them to, each on its own client.
  if (ChoiceFrame(skill)) {
    const float r = user.radius;
    EXPECT_NEAR(victim.distanceAtChoice[kVictim], r, 0.3f) << "the walker going out";
    EXPECT_NEAR(user.distanceAtChoice[kRival], r, 0.3f) << "the walker coming in";
  }

  // Each dog goes through the same states in the same order on both
  // clients; a change the other client hears of comes at most a packet's
  // way later, there and back.
  const int slack = 2 * (lag + 1);
  for (int p = 0; p < kDogs; ++p) {
    const auto& a = user.changes[static_cast<std::size_t>(p)];
    const auto& b = victim.changes[static_cast<std::size_t>(p)];
    std::string seen;
    for (const Change& c : a) seen += " " + std::to_string(c.frame) + ":" + Describe(c.state);
    seen += " | victim's client";
    for (const Change& c : b) seen += " " + std::to_string(c.frame) + ":" + Describe(c.state);
    ASSERT_EQ(a.size(), b.size()) << "dog " << p << ", user's client" << seen;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].state, b[i].state) << "dog " << p << ", change " << i << ", user's client" << seen;
      EXPECT_LE(std::abs(a[i].frame - b[i].frame), slack) << "dog " << p << ", change " << i << ", user's client" << seen;
    }
  }
  for (int p = 0; p < kDogs; ++p)
    EXPECT_NEAR(user.longestStun[static_cast<std::size_t>(p)], victim.longestStun[static_cast<std::size_t>(p)], 1e-4f)
        << "dog " << p;
  EXPECT_EQ(user.bonesticks, victim.bonesticks);
  // Which cells each team painted. A dog that walked is excused: another
  // client's copy of it stands a pose or more behind, so the mark it leaves
  // there while its copy catches up (a trail, a fright's pee, a stun that
  // stops it a packet's time later on its own client) is not where its own
  // client leaves it; no skill decides that.
  ASSERT_EQ(user.cells.size(), victim.cells.size());
  auto walker = [&](std::optional<int> owner) {
    return owner && std::find(user.walkers.begin(), user.walkers.end(), *owner) != user.walkers.end();
  };
  int differ = 0;
  std::string where;
  for (std::size_t i = 0; i < user.cells.size(); ++i)
    if (user.cells[i] != victim.cells[i] && !walker(user.cells[i]) && !walker(victim.cells[i])) {
      ++differ;
      where += " " + std::to_string(i) + ":" + std::to_string(user.cells[i].value_or(-1)) + "/" +
               std::to_string(victim.cells[i].value_or(-1));
    }
  EXPECT_EQ(differ, 0) << "cells painted differently (cell: user's client/victim's client):" << where;
  // Each ball's disc where the same record put it.
  ASSERT_EQ(user.discs.size(), victim.discs.size());
  for (std::size_t i = 0; i < user.discs.size(); ++i) {
    EXPECT_EQ(user.discs[i].first, victim.discs[i].first);
    EXPECT_LT(Vector3::Distance(user.discs[i].second, victim.discs[i].second), 1e-3f) << "ball " << user.discs[i].first;
  }
  if (skill == Skill_ID::GREEN_BALL) {
    EXPECT_FALSE(user.discs.empty()) << "the ball painted no disc";
  }
  EXPECT_EQ(user.dropped, victim.dropped);
  EXPECT_EQ(user.messages, victim.messages);
  for (int p = 0; p < kDogs; ++p)
    EXPECT_NEAR(user.tanks[static_cast<std::size_t>(p)], victim.tanks[static_cast<std::size_t>(p)], 0.05f)
        << "dog " << p;

  // The skill did something both saw.
  EXPECT_FALSE(user.messages.empty()) << "the skill reached nobody";
  // The fart's earlier, smaller rings already hold the dog walking out.
  if (skill == Skill_ID::MEGA_FART && !user.messages.empty()) {
    const std::vector<int>& caught = user.messages[0].victims;
    EXPECT_NE(std::find(caught.begin(), caught.end(), kVictim), caught.end()) << "the ring missed the dog beside the user";
  }
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  return std::string(SkillIdName(std::get<0>(info.param))) + "_lag" + std::to_string(std::get<1>(info.param));
}

// Every skill but the cat, which has no effect.
INSTANTIATE_TEST_SUITE_P(EverySkillWithAnEffect, TwoClientsTest,
                         ::testing::Combine(::testing::Values(Skill_ID::WHISTLE, Skill_ID::FAKE_STICKBONE,
                                                              Skill_ID::SUPER_GLORP, Skill_ID::SPOOKY_HOWL,
                                                              Skill_ID::MEGA_FART, Skill_ID::TURBO_CHARGE,
                                                              Skill_ID::GREEN_BALL),
                                            ::testing::Values(0, 5)),
                         Name);

}  // namespace
