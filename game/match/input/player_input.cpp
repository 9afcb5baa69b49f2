/*
 * Starts with input enabled, so derived controls steer at once.
 */
#include "game/match/input/player_input.h"

PlayerInput::PlayerInput() : _movementEnabled(true) {}
