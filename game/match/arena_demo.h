#pragma once
// A dog in the arena, for tests, demonstrations and benchmarks: the
// authored arena with its fountains open, a floor, a camera looking down on
// it, and match dogs made by code. The demonstration puts the player's dog
// (driven by the one-hand joystick) at the first start spot and a small dog
// standing in the middle, replays a touch script, and reports per frame
// where the dog is, its heading, tank, whether it pees and drinks, and how
// many grid cells its team owns.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/match/arena/arena.h"
#include "game/match/dog/match_dog.h"
#include "game/match/match_packets.h"

class ColorInfo;
class DogList;
class SkillCenter;
namespace engine {
class Camera;
}

namespace ArenaDemo {

inline constexpr const char* kArena = "Backyard";
inline constexpr const char* kDefaultScript = "TouchScripts/arena_walk.txt";

struct Scene {
  std::shared_ptr<DogList> breeds;
  Arena::ArenaObjects arena;
  engine::Camera* camera = nullptr;
  std::vector<MatchDog::Parts> dogs;
  SkillCenter* skills = nullptr;  // none until AddSkills
};

// The arena (fountains open), the floor and the camera; nothing when the
// arena or the dog catalogue cannot be read (logged).
std::unique_ptr<Scene> BuildArena();
// The skill center and its effects under the arena, with the team palette;
// none (logged) when the palette cannot be read. Add it before the first
// frame, so that it hears "StartMatch".
SkillCenter* AddSkills(Scene& scene);
// A dog of the catalogue's breed in the scene.
MatchDog::Parts AddDog(Scene& scene, int breed, const MatchDog::Options& options);

struct Frame {
  int frame = 0;
  engine::Vector3 position;
  float heading = 0;  // degrees from +z toward +x, 0 to 360
  float tank = 0;
  float tankMax = 0;
  bool peeing = false;
  bool drinking = false;
  int painted = 0;  // grid cells of the dog's team
  std::vector<MatchPackets::Packet> peeStates;  // op 103 sent in the frame
  engine::Vector3 other;                        // the standing dog
};

// Replays the script (the shipped one when empty) and returns each frame;
// nothing, with the reason in error, when the scene or script is unusable.
std::vector<Frame> Run(const std::string& scriptPath, std::string& error);
void Print(const std::vector<Frame>& frames, std::ostream& out);
// The program's --arena-demo: 0, or 2 after printing why it cannot run.
int RunAndPrint(const std::string& scriptPath, std::ostream& out, std::ostream& err);

}  // namespace ArenaDemo
