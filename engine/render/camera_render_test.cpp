/*
 * Draws marks through a downward-looking orthographic camera into a small texture and checks the
 * resulting pixels. The fixture makes its own world current before creating the camera, and a Step
 * of that world is what triggers the drawing. Most tests then count the pixels of one colour,
 * which works because the camera does not clear unless a test asks for it.
 */
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/disc_renderer.h"
#include "engine/objects/game_object.h"
#include "engine/render/render_texture.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

// A camera 10 units above the origin looking down, 10 x 10 units onto 20 x 20 pixels.
class TopDownCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* go = GameObject::Create("GlorpCamera");
    // Marks at y = 0 are 10 units deep, between the default near and far planes.
    go->transform()->SetPosition({0, 10, 0});
    go->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
    camera_ = go->AddComponent<Camera>();
    camera_->orthographic = true;
    camera_->orthographicSize = 5;
    camera_->clearFlags = CameraClearFlags::Depth;
    texture_ = RenderTexture::Create(20, 20, "Glorp");
    camera_->targetTexture = texture_;
  }

  // The mark joins the enabled list before it has its material; that is fine, as the colour is
  // read only when a camera draws.
  DiscRenderer* Mark(Vector3 at, float diameter, Color colour, const char* name = "Mark") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale({diameter, diameter, diameter});
    auto* disc = go->AddComponent<DiscRenderer>();
    disc->sharedMaterial = std::make_shared<Material>("Pee");
    disc->sharedMaterial->SetColor("_Color", colour);
    return disc;
  }

  // Compares whole packed pixels, so only an exact match of all channels counts.
  int Count(Color colour) const {
    const std::uint32_t word = Color32::From(colour).Word();
    int n = 0;
    for (std::uint32_t w : texture_->Words()) n += w == word;
    return n;
  }

  World world_;
  // Must stay below world_: it is initialised from it and is destroyed before it.
  World::Current current_ = world_.MakeCurrent();
  Camera* camera_ = nullptr;
  std::shared_ptr<RenderTexture> texture_;
};

constexpr Color kOrange{1, 0.6f, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

TEST_F(TopDownCameraTest, AMarkIsStampedWhereItLiesEachFrame) {
  Mark({2.5f, 0, 2.5f}, 2, kOrange);  // radius 1 unit = 2 pixels, centred on pixel (15, 15)
  world_.Step(1 / 30.0f);
  RenderTexture reference = *RenderTexture::Create(20, 20);
  reference.StampDisc({15, 15}, 2, Color32::From(kOrange));
  EXPECT_TRUE(std::equal(texture_->Words().begin(), texture_->Words().end(), reference.Words().begin()));
  // The 4 x 4 block around the centre without its corners, whose middles are 2.12 pixels away,
  // beyond the radius of 2.
  EXPECT_EQ(Count(kOrange), 12);
  // World +x is the picture's right, world +z its top.
  EXPECT_EQ(texture_->Pixel(15, 15), Color32::From(kOrange).Word());
  EXPECT_EQ(texture_->Pixel(4, 4), 0u);
}

TEST_F(TopDownCameraTest, MarksAccumulateUnlessTheCameraClearsWithItsBackground) {
  DiscRenderer* mark = Mark({-2.5f, 0, 0}, 2, kOrange);
  world_.Step(1 / 30.0f);
  mark->transform()->SetPosition({2.5f, 0, 0});
  world_.Step(1 / 30.0f);
  // The two discs are centred 10 pixels apart with radius 2, so they share no pixel and the counts
  // add up: 2 * 12.
  EXPECT_EQ(Count(kOrange), 24);  // a trail: both places
  camera_->clearFlags = CameraClearFlags::SolidColor;
  camera_->backgroundColor = {0, 0, 0, 0};
  world_.Step(1 / 30.0f);
  EXPECT_EQ(Count(kOrange), 12);  // only where it is now
}

TEST_F(TopDownCameraTest, OnlyEnabledMarksOfTheCullingMaskWithASizeAreDrawn) {
  DiscRenderer* off = Mark({0, 0, 0}, 2, kBlue, "Off");
  off->SetEnabled(false);
  DiscRenderer* inactive = Mark({-3, 0, 0}, 2, kBlue, "Inactive");
  inactive->gameObject()->SetActive(false);
  Mark({3, 0, 3}, 0, kBlue, "NoSize");
  DiscRenderer* other = Mark({3, 0, -3}, 2, kBlue, "OtherLayer");
  other->gameObject()->SetLayer(5);
  // Every layer but 5, which leaves out "OtherLayer" alone. Each of the other three marks fails
  // for a different reason.
  camera_->cullingMask = ~(1 << 5);
  world_.Step(1 / 30.0f);
  EXPECT_EQ(Count(kBlue), 0);
  off->SetEnabled(true);
  world_.Step(1 / 30.0f);
  EXPECT_EQ(Count(kBlue), 12);
}

TEST_F(TopDownCameraTest, ALaterEnabledMarkDrawsOverAnEarlierOne) {
  Mark({0, 0, 0}, 4, kOrange, "Under");
  Mark({0, 0, 0}, 2, kBlue, "Over");
  world_.Step(1 / 30.0f);
  EXPECT_EQ(texture_->Pixel(10, 10), Color32::From(kBlue).Word());
  // The middle of this pixel is 2.5 left of the centre: outside the blue radius of 2, inside the
  // orange one of 4.
  EXPECT_EQ(texture_->Pixel(7, 10), Color32::From(kOrange).Word());
}

TEST_F(TopDownCameraTest, ADestroyedMarkLeavesTheList) {
  DiscRenderer* mark = Mark({0, 0, 0}, 2, kOrange);
  EXPECT_EQ(DiscRenderer::Enabled(world_).size(), 1u);
  // A mark left on the list would be a stale pointer for the Step below to follow.
  world_.DestroyImmediate(mark->gameObject());
  EXPECT_TRUE(DiscRenderer::Enabled(world_).empty());
  world_.Step(1 / 30.0f);
  EXPECT_EQ(Count(kOrange), 0);
}

TEST_F(TopDownCameraTest, AspectFollowsTheTargetTexture) {
  camera_->targetTexture = RenderTexture::Create(40, 30);
  EXPECT_FLOAT_EQ(camera_->aspect(), 40.0f / 30.0f);
}

}  // namespace
}  // namespace engine
