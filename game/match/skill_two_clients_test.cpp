// Two clients of one match agree on what a skill did. The user's client
// drives the user (and the two rivals); the victim's client drives the dog
// beside it. Each client runs on its own fresh world, one after the other,
// with the same seeds, dogs and places. The user's client runs first and
// records what it sends (skill ops 600 to 602, the victims it chose of op
// 603, the counts of op 505, the ball's records of op 701, the tanks of ops
// 102 and 103); the victim's client is fed those at the frame after they
// were sent (or five frames later still); then the user's client runs again,
// fed what the victim's client sent, until neither changes what it sends.
// The last two runs must end alike: each dog's states in the same order and
// near the same frames, stuns, colour slots, paint per team, bonesticks per
// dog, dropped bonesticks and the in-match messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/frame_test_support.h"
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

// One packet as the other client receives it, at the frame it arrives.
struct Sent {
  int frame = 0;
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
  int frames = 0;
  std::vector<float> longestStun;             // by player number, seconds
  // Each dog's bonestick counts in the order they changed: a count another
  // device reports (op 505) arrives a frame late, so frames may differ by one.
  std::vector<std::vector<int>> bonesticks;
  std::vector<int> paint;                     // cells per team at the end
  int dropped = 0;                            // bonesticks lying in the arena at the end
  std::vector<Message> messages;
  std::vector<float> tanks;  // at the end
};

std::string Describe(const DogState& d) {
  return std::string(d.rooted ? "rooted " : "") + (d.held ? "held " : "") + "slot " + std::to_string(d.colourSlot);
}

// Where the bone of a fake stickbone is taken: the user steps aside once it
// rests and dog 1 walks onto the user's old spot.
constexpr int kStepAsideFrame = kUseFrame + 60;
constexpr int kPickFrame = kUseFrame + 70;

// A player's controls steering east for a while: the charger runs into the
// dogs ahead; the ball's target keeps steering through its stun, so it pees
// again on its own device and the others must hear of it.
class Stride : public PlayerInput {
 public:
  void Steer(Vector3 direction) { _movementDirection = direction; }
};
struct Steering {
  int dog = -1;  // none
  int from = 0, to = 0;
  bool whileStunned = false;  // only while a skill holds it: it pees where it stands
};
Steering SteeringOf(Skill_ID skill) {
  if (skill == Skill_ID::TURBO_CHARGE) return {kUser, kUseFrame, kUseFrame + 45};
  if (skill == Skill_ID::GREEN_BALL) return {kVictim, kUseFrame, kUseFrame + 90, true};
  return {};
}

// A skill, and the frames a packet takes on top of the one to the next frame.
using Case = std::tuple<Skill_ID, int>;

class TwoClientsTest : public Zelvo::Testing::FrameTest, public ::testing::WithParamInterface<Case> {
 protected:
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
    Stride* stride = nullptr;
    const Steering steering = SteeringOf(skillId);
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
      if (p == steering.dog && p == localHuman)
        dog.setUp = [&stride](const MatchDog::Parts& parts) {
          stride = parts.object->AddComponent<Stride>();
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
    PlayerSkills* user = skillsOf(kUser);
    user->skill1 = skill;
    user->cooldownPercentageOnMatchStart = 1;
    user->SetCurrentBonesticks(skill->cost);
    for (int p = 1; p < kDogs; ++p) skillsOf(p)->SetCurrentBonesticks(kRivalBonesticks);
    Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);

    out.changes.resize(kDogs);
    out.longestStun.assign(kDogs, 0);
    out.bonesticks.resize(kDogs);
    const int frames = kUseFrame + static_cast<int>(std::ceil(9.0f / kFrameTime));
    out.frames = frames;
    for (int f = 1; f <= frames; ++f) {
      stamp = f;
      for (const Sent& s : incoming)
        if (s.frame + lag == f) Deliver(s, dogs, !usersClient);
      if (usersClient && f == kAimFrame) user->ShowSkillRange(1);
      if (usersClient && f == kUseFrame) user->UseSkill(1);
      if (stride) {
        const bool stunned = dogs[static_cast<std::size_t>(steering.dog)].movement->IsMovementAffectedBySkill();
        const bool steers = f >= steering.from && f < steering.to && (stunned || !steering.whileStunned);
        stride->Steer(steers ? Vector3{1, 0, 0} : Vector3{});
      }
      if (skillId == Skill_ID::FAKE_STICKBONE) {
        if (f == kStepAsideFrame) dogs[kUser].net->PlaceAt({3, 0, -2}, dogs[kUser].object->transform()->rotation());
        if (f == kPickFrame) dogs[kVictim].net->PlaceAt(kPlaces[kUser].at, dogs[kVictim].object->transform()->rotation());
      }
      // What is sent during the frame arrives at the start of the next one.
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
    if (GridGenerator* grid = scene->arena.grid) {
      const GlorpCounter::GlorpMapData map = grid->GetGlorpMapData();
      out.paint = {map.team1.value_or(0), map.team2.value_or(0), map.team3.value_or(0), map.team4.value_or(0)};
    }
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

  // As the packet dispatch and the roster hand a packet on.
  // fromUsersClient: the sender drives the user and the rivals, else the victim.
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

bool SameSends(const std::vector<Sent>& a, const std::vector<Sent>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Sent& x, const Sent& y) {
    return x.frame == y.frame && x.opCode == y.opCode && x.player == y.player && x.value == y.value &&
           x.position == y.position && x.choice == y.choice;
  });
}

TEST_P(TwoClientsTest, TheUsersClientAndTheVictimsClientEndAlike) {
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

  // Each dog goes through the same states in the same order on both
  // clients: who is rooted or held, who paints for whom. A change the other
  // client hears of comes at most a packet's way later, there and back.
  const int slack = 2 * (std::get<1>(GetParam()) + 1);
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
  EXPECT_EQ(user.paint, victim.paint);
  EXPECT_EQ(user.dropped, victim.dropped);
  ASSERT_EQ(user.messages.size(), victim.messages.size());
  for (std::size_t i = 0; i < user.messages.size(); ++i) {
    EXPECT_EQ(user.messages[i].skill, victim.messages[i].skill);
    EXPECT_EQ(user.messages[i].user, victim.messages[i].user);
    EXPECT_EQ(user.messages[i].victims, victim.messages[i].victims);
  }
  for (int p = 0; p < kDogs; ++p)
    EXPECT_NEAR(user.tanks[static_cast<std::size_t>(p)], victim.tanks[static_cast<std::size_t>(p)], 0.05f)
        << "dog " << p;

  // The skill did something both saw.
  EXPECT_FALSE(user.messages.empty()) << "the skill reached nobody";
  if (std::get<0>(GetParam()) == Skill_ID::MEGA_FART && !user.messages.empty()) {
    const std::vector<int>& caught = user.messages[0].victims;
    EXPECT_NE(std::find(caught.begin(), caught.end(), kVictim), caught.end())
        << "the ring missed the dog beside the user";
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
