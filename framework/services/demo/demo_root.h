#pragma once
// The root object a demonstration runs on: the running one, or a bare root
// made for the demonstration when the program has none.

#include "framework/core/game.h"

namespace Zelvo::Demo {

Game* EnsureRoot();

}  // namespace Zelvo::Demo
