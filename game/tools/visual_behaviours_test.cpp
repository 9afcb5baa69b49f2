/*
 * Drives the relays and visual behaviours through simulated frames and checks what they leave
 * behind: transforms, colours, texture offsets, raised events and log lines. Each test puts a
 * component on a fresh object, sets its fields, steps time with Frame or Frames and only then
 * reads the result. Called without a length, a frame lasts a thirtieth of a second; tests that
 * need round sums pass their own step. Two tests reach their code through animator graphs written
 * as JSON, which name state behaviours by string, so the test never holds those behaviour objects
 * itself.
 */
#include "game/tools/visual_behaviours.h"

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "engine/app/log.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "framework/core/notifications.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/floating.h"

namespace {

using engine::Vector3;

struct VisualTest : Zelvo::Testing::FrameTest {};

// Counts the frames in which the graph entered its "Blink" state.
std::vector<std::int64_t> blinks;
// The graph gets its instance from the factory registered under this name, so the frames are
// recorded in a list outside the object, where the test can read them.
struct CountBlink : engine::StateMachineBehaviour {
  void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo&, int) override {
    blinks.push_back(engine::Time::FrameCount());
  }
};

TEST_F(VisualTest, ALoopedTriggerFiresEveryPeriodKeepingTheRemainder) {
  engine::RegisterStateMachineBehaviour("CountBlink", [] { return std::make_unique<CountBlink>(); });
  auto graph = engine::AnimatorController::FromJson(nlohmann::json::parse(R"({
      "name": "Eyes", "parameters": [{"name": "Blink", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Open", "length": 1, "loop": true, "transitions": [{"to": "Blink", "when": ["Blink"]}]},
        {"name": "Blink", "length": 0.01, "behaviours": ["CountBlink"], "transitions": [{"to": "Open", "exitTime": 1}]}]}]})"),
                                                    "test");
  ASSERT_TRUE(graph);
  engine::GameObject* go = engine::GameObject::Create("Eyes");
  auto* animator = go->AddComponent<engine::Animator>();
  animator->SetController(graph);
  auto* invoker = go->AddComponent<InvokeAnimatorTrigger>();
  invoker->animator = animator;
  invoker->triggerToInvoke = "Blink";
  // The period is no multiple of the 0.375 s frame, so each firing overshoots by a different
  // amount: 0.25 s, 0.125 s, then nothing. Dropping the remainder would push the second firing to
  // the 12th frame.
  invoker->invocationTime = 2;
  invoker->isLoop = true;
  Frame(0.375f);
  // Read after the first frame has run, so the nth frame of the test has the number first + n - 1;
  // the 6th is first + 5.
  const std::int64_t first = engine::Time::FrameCount();
  Frames(15, 0.375f);
  // 0.375 s frames: 2 s is passed in the 6th frame (2.25 s; 0.25 s kept),
  // the next period in the 11th (4.125 s), the third in the 16th (6 s).
  EXPECT_EQ(blinks, (std::vector<std::int64_t>{first + 5, first + 10, first + 15}));
  invoker->isLoop = false;
  // 3.75 s, longer than a whole period, so a trigger still looping would show up as a fourth
  // blink.
  Frames(10, 0.375f);
  EXPECT_EQ(blinks.size(), 3u);
}

TEST_F(VisualTest, AnOffsetOverNoTimeChangesNothingAndOneOverTimeEndsAtItsValue) {
  engine::GameObject* go = engine::GameObject::Create("Shine");
  auto* image = go->AddComponent<engine::Image>();
  auto material = std::make_shared<engine::Material>("Shine");
  material->SetTextureOffset("_ShineTex", {0.1f, 0.2f});
  image->SetMaterial(material);
  auto* anim = go->AddComponent<AnimOffset>();
  Frame();
  // The range -1 to 1 differs from the present 0.1 at both ends, so even a single write at the
  // start or end value would be noticed.
  anim->AnimateOffsetX({-1, 1}, 0);
  Frames(3);
  EXPECT_EQ(material->GetTextureOffset("_ShineTex"), engine::Vector2(0.1f, 0.2f));
  anim->AnimateOffsetY({0, 1}, 1);
  // 40 frames are about 1.33 s, past the 1 s duration. The x part must still be 0.1, since the two
  // axes are animated separately.
  Frames(40);
  EXPECT_EQ(material->GetTextureOffset("_ShineTex"), engine::Vector2(0.1f, 1));
  // The test's own shared pointer keeps the material alive, so its offset can still be read after
  // the object and its image are gone.
  engine::World::Get().Destroy(go);
  Frame();
  EXPECT_EQ(material->GetTextureOffset("_ShineTex"), engine::Vector2(0.1f, 0.2f)) << "put back when destroyed";
}

TEST_F(VisualTest, AFullLineWaitsUntilAnObjectHasLeftPastTheLeftLimit) {
  engine::GameObject* go = engine::GameObject::Create("Line");
  auto* line = go->AddComponent<EnvironmentLine>();
  std::vector<engine::GameObject*> objects;
  for (int i = 0; i < 2; ++i) {
    objects.push_back(engine::GameObject::Create("Cloud"));
    line->_lineObjects.emplace_back(objects.back());
  }
  Frame(0.1f);
  // The field starts at 3 and is replaced on starting. With the defaults the line is 20 units
  // long, which takes 10 s at speed 2; shared among 5 objects that is 2 s.
  EXPECT_FLOAT_EQ(line->_timeThresholdBase, 2);
  EXPECT_FALSE(objects[0]->activeSelf() || objects[1]->activeSelf());
  Frames(100, 0.1f);  // both out within 10 s
  int active = objects[0]->activeSelf() + objects[1]->activeSelf();
  EXPECT_GE(active, 1);
  for (auto* o : objects) {
    // Both are forced into the line at x 5. From there to -10 is 15 units, or 7.5 s at speed 2, so
    // the 90 frames of 0.1 s below outlast the crossing.
    o->SetActive(true);
    o->transform()->SetPosition({5, 0, 0});
  }
  // Both inside the line: nothing respawns until one has left past -10.
  bool left = false;
  for (int f = 0; f < 90; ++f) {
    const float before = objects[0]->transform()->position().x;
    Frame(0.1f);
    const float after = objects[0]->transform()->position().x;
    // Once either object has been switched off, it may be sent out again from the right. Its x
    // then jumps up, so the steady leftward check holds only until that moment.
    if (!objects[0]->activeSelf() || !objects[1]->activeSelf()) left = true;
    if (!left) {
      EXPECT_LT(after, before) << "frame " << f;
    }
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(objects[0]->activeSelf() || objects[1]->activeSelf()) << "a free object was sent again";
}

TEST_F(VisualTest, RelaysRaiseTheirEventForTheirTagAndRefuseAMissingSound) {
  int heard = 0;
  auto c = Zelvo::Notifications<>::Connect("Door_Open", Zelvo::Callback<>([&] { ++heard; }));
  engine::GameObject* door = engine::GameObject::Create("Door");
  auto* trigger = door->AddComponent<engine::SphereCollider>();
  trigger->SetIsTrigger(true);
  auto* relay = door->AddComponent<OnTriggerEnter_InvokeZelvoNotification>();
  relay->eventName = "Door_Open";
  relay->tagFilter = "Player";
  auto Walker = [](const char* tag, Vector3 at) {
    engine::GameObject* g = engine::GameObject::Create(tag);
    g->SetTag(tag);
    g->transform()->SetPosition(at);
    g->AddComponent<engine::SphereCollider>();
    // Kinematic bodies are not moved by forces or contacts, so a walker changes place only when
    // the test sets its position.
    g->AddComponent<engine::Rigidbody>()->isKinematic = true;
    return g;
  };
  engine::GameObject* cat = Walker("Cat", {10, 0, 0});
  engine::GameObject* dog = Walker("Player", {-10, 0, 0});
  // One frame with both walkers ten units away, so that each later move is a real entry into the
  // trigger.
  Frame();
  cat->transform()->SetPosition({0, 0, 0});
  Frame();
  EXPECT_EQ(heard, 0);
  // The cat stays inside while the dog enters, so the count of 1 shows that only the matching tag
  // raised the event.
  dog->transform()->SetPosition({0, 0, 0});
  Frame();
  EXPECT_EQ(heard, 1);

  auto* fx = door->AddComponent<PlayFXOnAnimationEvent>();
  engine::LogCapture log;
  // Called by name with a number, the way an animation event does it. The sound list is empty, so
  // 2 has no entry: the call itself still succeeds and the refusal appears only in the log.
  EXPECT_TRUE(door->GetComponent<PlayFXOnAnimationEvent>()->CallMethod("PlayFX", 2));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error: SoundFX not available with this ID"));
  (void)fx;
}

TEST_F(VisualTest, FloatingBobsAboutWhereItWasWhenFirstSwitchedOn) {
  engine::GameObject* bone = engine::GameObject::Create("Bone");
  auto* floating = bone->AddComponent<Floating>();
  floating->amplitudeMovement = 0.5f;
  floating->frequencyMovement = 1;
  // Switched off before the first frame, so the move to height 1 comes before the first enabling.
  // The band 0.5 to 1.5 is that height plus or minus the amplitude; a centre taken at creation
  // would give -0.5 to 0.5.
  floating->SetEnabled(false);
  Frame();
  bone->transform()->SetPosition({3, 1, 0});
  floating->SetEnabled(true);
  for (int i = 0; i < 30; ++i) {
    Frame(0.1f);
    const float y = bone->transform()->position().y;
    EXPECT_GE(y, 0.5f - 1e-4f);
    EXPECT_LE(y, 1.5f + 1e-4f);
    EXPECT_EQ(bone->transform()->position().x, 3);
  }
}

TEST_F(VisualTest, ClampPositionYKeepsTheHeightInItsBand) {
  engine::GameObject* go = engine::GameObject::Create("Kite");
  auto* clamp = go->AddComponent<ClampPositionY>();
  clamp->minY = 1;
  clamp->maxY = 2;
  go->transform()->SetPosition({0, 5, 0});
  // One frame is enough, and the height lands exactly on the nearer limit: 5 becomes 2, and later
  // -5 becomes 1.
  Frame();
  EXPECT_EQ(go->transform()->position().y, 2);
  go->transform()->SetPosition({0, -5, 0});
  Frame();
  EXPECT_EQ(go->transform()->position().y, 1);
}

TEST_F(VisualTest, TheWhistleParticlesFollowTheirSizeCurveLessTheOffsetAndNeverBelowZero) {
  engine::GameObject* go = engine::GameObject::Create("Whistle");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->sizeOverLifetime.size = engine::AnimationCurve::Linear(0, 0, 1, 2);
  ps->sizeOverLifetime.yMultiplier = 2;
  go->AddComponent<ResizeWhistleParticlesWithCurve>();
  // A step of no length runs the behaviour while the particle system's time is still 0.
  engine::World::Get().Step(0);
  EXPECT_EQ(go->transform()->localScale(), Vector3(0, 0, 0)) << "0 - 0.3 is held at 0";
  struct Row {
    // Frames added to those of the rows before, so the rows are read at about 1 s, 1.5 s and 2 s.
    int frames;
    float scale;
  };
  // At time t the curve is read at t / 2: 2 x t / 2 - 0.3.
  for (const Row& row : {Row{10, 0.7f}, Row{5, 1.2f}, Row{5, 1.7f}}) {
    Frames(row.frames, 0.1f);
    // The expected scale grows by 1 per second, so being one 0.1 s frame behind costs 0.1; the
    // tolerance of 0.11 adds a little for rounding.
    const double t = ps->time();
    // Within a frame's step: the behaviour may run before the system does.
    EXPECT_NEAR(go->transform()->localScale().x, row.scale, 0.11f) << t;
    EXPECT_EQ(go->transform()->localScale().y, go->transform()->localScale().z);
  }
  ps->sizeOverLifetime.yMultiplier = 0;
  Frames(1, 0.1f);
  EXPECT_EQ(go->transform()->localScale(), Vector3(0, 0, 0)) << "no division by 0: the curve's start";
}

// A row of the upgrade panel plays "Enter" and leaves it at its end.
struct CountingPanel : engine::Component, UpgradeRowsPanel {
  // Counts the calls that arrive from the animation state, one for each time the entry state is
  // left.
  int next = 0;
  void NextUpgrade() override { ++next; }
};

TEST_F(VisualTest, ARowLeavingItsEntryStateMovesThePanelTwoLevelsUpOn) {
  auto graph = engine::AnimatorController::FromJson(nlohmann::json::parse(R"({
      "name": "Row", "parameters": [{"name": "Enter", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [
        {"name": "Hidden", "length": 1, "loop": true, "transitions": [{"to": "Enter", "when": ["Enter"]}]},
        {"name": "Enter", "length": 0.5, "behaviours": ["OnDogOrSkillUpgradeEndAnimation"],
         "transitions": [{"to": "Hidden", "exitTime": 1}]}]}]})"),
                                                    "test");
  ASSERT_TRUE(graph);
  engine::GameObject* panel = engine::GameObject::Create("UpgradeDone");
  auto* counting = panel->AddComponent<CountingPanel>();
  engine::GameObject* rows = engine::GameObject::Create("Rows");
  // The behaviour looks for the panel exactly two levels above the animated object, hence the Rows
  // object between Row and UpgradeDone.
  rows->transform()->SetParent(panel->transform(), false);
  engine::GameObject* row = engine::GameObject::Create("Row");
  row->transform()->SetParent(rows->transform(), false);
  auto* animator = row->AddComponent<engine::Animator>();
  animator->SetController(graph);
  Frames(3);
  EXPECT_EQ(counting->next, 0);
  animator->SetTrigger("Enter");
  Frames(6);  // 0.2 s in
  EXPECT_EQ(counting->next, 0) << "only when the entry ends";
  // 21 frames since the trigger make 0.7 s, beyond the 0.5 s entry state.
  Frames(15);
  EXPECT_EQ(counting->next, 1);
  animator->SetTrigger("Enter");
  Frames(30);
  EXPECT_EQ(counting->next, 2);

  // A row that is not two levels under a panel: a log line, nothing else.
  row->transform()->SetParent(panel->transform(), false);
  engine::LogCapture log;
  animator->SetTrigger("Enter");
  Frames(30);
  EXPECT_EQ(counting->next, 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no upgrade panel two levels above Row"));
}

struct FadeTest : VisualTest {
  engine::GameObject* go = nullptr;
  engine::SpriteRenderer* sprite = nullptr;
  SpriteRendererFade* fade = nullptr;
  void SetUp() override {
    VisualTest::SetUp();
    go = engine::GameObject::Create("Hint");
    sprite = go->AddComponent<engine::SpriteRenderer>();
    // Three different colour parts, so a fade that touched more than the alpha would be seen.
    sprite->color = {0.2f, 0.4f, 0.6f, 1};
    fade = go->AddComponent<SpriteRendererFade>();
    fade->timeToFade = 0.5f;
  }
  float Alpha() const { return sprite->color.a; }
};

TEST_F(FadeTest, TheFirstEnableShowsTheSpriteAsItIsLaterOnesFadeIn) {
  Frame();
  EXPECT_TRUE(fade->PanelEnabled());
  EXPECT_EQ(Alpha(), 1) << "taken, not faded";
  fade->Disable();
  EXPECT_FALSE(fade->PanelEnabled());
  EXPECT_TRUE(go->activeSelf());
  float last = Alpha();
  // A fade of 0.5 s spans 15 frames; the alpha must fall in each of the first 14, and the three
  // after the loop carry it past the end.
  for (int i = 0; i < 14; ++i) {
    Frame();
    EXPECT_LT(Alpha(), last) << "frame " << i;
    last = Alpha();
  }
  Frames(3);
  EXPECT_EQ(Alpha(), 0) << "the end value exactly";
  EXPECT_EQ(sprite->color.r, 0.2f) << "only the alpha changes";

  // Enabled again while active: a fade-in from 0.
  fade->Enable();
  EXPECT_TRUE(fade->PanelEnabled());
  EXPECT_EQ(Alpha(), 0);
  // About half of the 15 frames, so the alpha is clearly on its way but not yet full.
  Frames(8);
  EXPECT_GT(Alpha(), 0.3f);
  EXPECT_LT(Alpha(), 1);
  // Hidden halfway: the fade-in stops, the fade-out starts from 1.
  fade->Disable();
  EXPECT_EQ(Alpha(), 1);
  Frames(20);
  EXPECT_EQ(Alpha(), 0);

  // An inactive object is activated, which enables the fade.
  go->SetActive(false);
  fade->Enable();
  EXPECT_TRUE(go->activeSelf());
  EXPECT_TRUE(fade->PanelEnabled());
  Frames(20);
  EXPECT_EQ(Alpha(), 1);
}

TEST_F(FadeTest, WithoutFadeInTheSpriteKeepsItsLookAndTheMaterialsTintLeads) {
  fade->fadeInOnEnable = false;
  Frame();
  // The flag governs fade-ins only; hiding still fades to 0.
  fade->Disable();
  Frames(20);
  EXPECT_EQ(Alpha(), 0);
  fade->Enable();
  Frames(20);
  EXPECT_EQ(Alpha(), 0) << "no fade-in asked for";

  // A tinted material gives the colour the fade works on.
  sprite->material()->SetColor("_Color", {1, 0, 0, 1});
  // The sprite's own colour was 0.2, 0.4, 0.6, so pure red after one frame can only have come from
  // the material.
  fade->Disable();
  Frame();
  EXPECT_EQ(sprite->color.r, 1);
  EXPECT_EQ(sprite->color.g, 0);
  // Destroyed while fading: its routine goes with it.
  engine::World::Get().Destroy(go);
  // Nothing is expected here but that the frames run through; the fixture's pointers must not be
  // read once the object is destroyed.
  Frames(20);
}

}  // namespace
