#pragma once
// The match dog object, made by code: one object carrying the participant,
// the movement, the tank, an input control, the skills and the colour slot,
// with its two sphere colliders (front first) tagged "Player" on the
// "Player" layer, a rigid body, the pee mark with its three particle
// objects, and the breed's model underneath.
//
// What the dog selector does for a breed is done here too: the movement and
// the tank get the breed, the body its mass, the colour slot is the player
// number, and the selector knows the breed, so the dog's skill slots are
// the breed's.

#include <string>

#include "engine/objects/game_object.h"
#include "engine/math/vector.h"

class DogInfo;
class NetPlayerController;
class PlayerGlorp;
class PlayerInput;
class PlayerMovement;

namespace MatchDog {

enum class Control {
  None,
  OneHand,  // the default control of a human
  ScreenJoystick,
  MagnetScreenJoystick,
  ScreenJoystickPeeSecondTouch,
  Vertical,
  InputTouch,
  Keyboard,
};

// Scene values of every match dog.
inline constexpr float kFrontRadius = 1.0f;
inline constexpr float kFrontCentreZ = 0.6f;
inline constexpr float kBackRadius = 0.9f;
inline constexpr float kBackCentreZ = -0.6f;
inline constexpr float kAlphaAngle = 20;
inline constexpr float kBetaAngle = 50;
inline constexpr float kMaxAngleToDrink = 45;

struct Options {
  std::string name = "Dog";
  int playerNumber = 0;
  bool driven = true;  // this client drives it
  bool isAI = false;
  Control control = Control::OneHand;
  engine::Vector3 position;
  float yawDegrees = 0;  // 0 faces +z
  int level = 0;         // 0: the participant has no level yet (without one: the record's)
  bool model = true;     // the breed's model (its animator) underneath
  bool participant = true;
};

struct Parts {
  engine::GameObject* object = nullptr;
  PlayerMovement* movement = nullptr;
  PlayerGlorp* glorp = nullptr;
  NetPlayerController* net = nullptr;
  PlayerInput* input = nullptr;
};

// The layers the dogs use ("Player", "Obstacles"), named when missing.
int PlayerLayer();
int ObstacleLayer();

// A dog of the breed in the active scene. The breed must outlive the dog.
Parts Create(const DogInfo& breed, const Options& options);

}  // namespace MatchDog
