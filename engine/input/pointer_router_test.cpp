/*
 * Sends touches straight to a PointerRouter, without frames or an input device, and compares the
 * resulting hook calls as text. The fixture builds a camera, a floor, a bowl and a ball in a world
 * of its own. Each box carries a Recorder writing to one shared list, so the order of calls across
 * objects is checked too. Take() empties that list between steps.
 */
#include "engine/input/pointer_router.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"

namespace engine {
namespace {

// Writes every pointer hook it hears: "Bowl down 500,500".
class Recorder : public Component {
 public:
  // Not owned, and read unchecked by Note, so it must be set before the first hook.
  std::vector<std::string>* heard = nullptr;
  std::string name;
  bool throwOnDown = false;

 protected:
  void OnMouseDown(const PointerEventData& p) override {
    // Noted before the throw, so the call shows in the list even when the hook fails.
    Note("down", p);
    if (throwOnDown) throw std::runtime_error("bad bowl");
  }
  void OnMouseDrag(const PointerEventData& p) override { Note("drag", p); }
  void OnMouseUp(const PointerEventData& p) override { Note(p.canceled ? "cancel" : "up", p); }

 private:
  void Note(const char* what, const PointerEventData& p) {
    // Coordinates are cut to whole pixels, and the suffix appears once the collider hit at the
    // press no longer exists.
    heard->push_back(name + " " + what + " " + std::to_string(static_cast<int>(p.position.x)) + "," +
                     std::to_string(static_cast<int>(p.position.y)) + (p.pressHit.collider ? "" : " (collider gone)"));
  }
};

// A camera looking straight down on a floor, with a bowl in the middle of
// the screen and a ball to the right of it (x 800 on the screen).
struct Scene : ::testing::Test {
  // Declaration order matters, as members are destroyed in reverse: the list outlives the world
  // whose recorders point to it, and the world outlives the Current taken from it.
  std::vector<std::string> heard;
  World world;
  World::Current current = world.MakeCurrent();
  GameObject* bowl = nullptr;
  GameObject* ball = nullptr;
  GameObject* floor = nullptr;
  PointerRouter router;

  void SetUp() override {
    Screen::SetResolution(1000, 1000);
    // Layer 8 needs this name for GetMask to find it; the floor is put on that layer below.
    LayerMask::SetLayerName(8, "DraggableSurface");
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 10, 0});
    cam->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
    cam->AddComponent<Camera>();  // 60 degrees: the screen's edge is 5.8 units out on the ground
    floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor->SetLayer(8);
    bowl = Box("Bowl", {0, 0.5f, 0}, {1, 1, 1});
    // Screen x 800 is 0.6 of the way from centre to edge. At the ball's top, 9 units below the
    // camera, that is 0.6 * 9 * tan(30°) = 3.1, inside the ball's 2.5 to 3.5.
    ball = Box("Ball", {3, 0.5f, 0}, {1, 1, 1});
  }

  GameObject* Box(const char* name, Vector3 at, Vector3 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>()->SetSize(size);
    auto* r = go->AddComponent<Recorder>();
    r->heard = &heard;
    r->name = name;
    return go;
  }
  std::vector<std::string> Take() { return std::exchange(heard, {}); }
};

TEST_F(Scene, TheColliderUnderATouchHearsItsDownEveryHeldFrameAndItsUp) {
  EXPECT_TRUE(router.Down(0, {500, 500}));
  EXPECT_EQ(router.Target(0), bowl);
  router.Held(0, {500, 500});  // a still finger is held as well
  // The point lies over the floor, about 0.8 * 5.8 = 4.6 units out on both axes, and the floor has
  // a Recorder too. Its silence shows that a held touch casts no new ray.
  router.Held(0, {900, 100});  // far off the bowl: still the bowl's
  router.Up(0, {900, 100});
  router.Held(0, {900, 100});  // ended: nobody's
  EXPECT_EQ(Take(), (std::vector<std::string>{"Bowl down 500,500", "Bowl drag 500,500", "Bowl drag 900,100",
                                              "Bowl up 900,100"}));
  EXPECT_EQ(router.CaptureCount(), 0u);
}

TEST_F(Scene, EachFingerHoldsItsOwnColliderAndACancelSaysSo) {
  router.Down(1, {500, 500});
  router.Down(2, {800, 500});  // x = 3: the ball
  router.Held(2, {810, 500});
  // Ending the first touch moves the second to the front of the capture list; it is still found,
  // since lookup goes by id and not by position.
  router.Up(1, {500, 500}, true);
  router.Up(2, {810, 500});
  EXPECT_EQ(Take(), (std::vector<std::string>{"Bowl down 500,500", "Ball down 800,500", "Ball drag 810,500",
                                              "Bowl cancel 500,500", "Ball up 810,500"}));
}

TEST_F(Scene, TheMaskTheInterfaceAndEmptyGroundKeepATouchFromColliders) {
  // With only layer 8 in the mask the ray passes through the bowl and reaches the floor beneath
  // it.
  router.layerMask = LayerMask::GetMask({"DraggableSurface"});
  EXPECT_TRUE(router.Down(0, {500, 500}));
  EXPECT_EQ(router.Target(0), floor) << "only the floor's layer is looked at";
  router.Up(0, {500, 500});
  router.layerMask = LayerMask::kDefaultRaycastLayers;

  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<Canvas>();
  auto* raycaster = canvas->AddComponent<GraphicRaycaster>();
  GameObject* button = GameObject::Create("PlayButton");
  button->transform()->SetParent(canvas->transform());
  auto* image = button->AddComponent<Image>();
  image->screenRect = {400, 400, 200, 200};
  EXPECT_FALSE(router.Down(3, {500, 500})) << "a button over the bowl takes the touch";
  image->raycastTarget = false;
  // Each probe takes a fresh id, because beginning a held id again would first cancel its old
  // touch and add an up call.
  EXPECT_TRUE(router.Down(4, {500, 500})) << "a picture that takes no touches lets it through";
  raycaster->SetEnabled(false);
  image->raycastTarget = true;
  EXPECT_TRUE(router.Down(5, {500, 500})) << "a canvas without its raycaster takes none";

  // x -100 is 1.2 half-widths left of centre, about 6.9 units out on the ground, while the floor
  // ends at 5.
  EXPECT_FALSE(router.Down(6, {-100, 500})) << "off the screen's ground: nothing";
  // Drops the calls of the probes that did hit, so the check below sees only what ids 3 and 6
  // cause, and neither was captured.
  Take();
  router.Held(3, {500, 500});
  router.Held(6, {500, 500});
  EXPECT_TRUE(Take().empty());
}

TEST_F(Scene, NothingIsCalledOnWhatIsGoneAndAThrowingHookIsLogged) {
  LogCapture log;
  bowl->GetComponent<Recorder>()->throwOnDown = true;
  // Added after the first Recorder with the same execution order, so it is called second. Its
  // entry shows that a throw in one component does not stop the next.
  auto* second = bowl->AddComponent<Recorder>();
  second->heard = &heard;
  second->name = "Bowl2";
  router.Down(0, {500, 500});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "bad bowl"));
  EXPECT_TRUE(log.Contains("OnMouseDown"));
  EXPECT_EQ(Take(), (std::vector<std::string>{"Bowl down 500,500", "Bowl2 down 500,500"}));

  // Only the collider goes. The capture holds the object by its own handle, so the drags continue
  // with an empty pressHit.collider.
  DestroyImmediate(bowl->GetComponent<BoxCollider>());
  router.Held(0, {510, 500});
  EXPECT_EQ(Take(), (std::vector<std::string>{"Bowl drag 510,500 (collider gone)", "Bowl2 drag 510,500 (collider gone)"}));
  second->SetEnabled(false);
  router.Held(0, {520, 500});
  EXPECT_EQ(Take(), std::vector<std::string>{"Bowl drag 520,500 (collider gone)"});
  // The capture outlives the object: Held still finds it but delivers nothing, and Up removes it
  // just as quietly.
  DestroyImmediate(bowl);
  router.Held(0, {530, 500});
  router.Up(0, {530, 500});
  EXPECT_TRUE(Take().empty());

  // A down handler that takes its own object away ends the route there.
  std::vector<std::string> routed;
  const Connection c = router.Routed().Connect([&](const PointerRoute& r) { routed.emplace_back(r.hook); });
  GameObject* doomed = ball;
  class Destroyer : public Component {
   protected:
    void OnMouseDown(const PointerEventData&) override { DestroyImmediate(gameObject()); }
  };
  // Comes after the ball's Recorder, which therefore notes the down before the object is
  // destroyed.
  doomed->AddComponent<Destroyer>();
  router.Down(1, {800, 500});
  router.Held(1, {800, 500});
  EXPECT_EQ(Take(), std::vector<std::string>{"Ball down 800,500"});
  // A route is raised only after the hooks have run and if the target is still alive; here it died
  // during the down, and the Held that follows finds no target.
  EXPECT_TRUE(routed.empty()) << "no route is told of an object that is gone";
}

}  // namespace
}  // namespace engine
