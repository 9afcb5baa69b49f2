#pragma once
// A multicast event of comparable callbacks, as the root object's frame
// hooks and the input service's events use: the engine's signal
// (engine/signal.h). The same handler added twice runs twice; removal takes
// the last equal handler; a change during a raise takes effect on the next
// raise; handlers may be added and removed from any thread; a handler bound
// to a destroyed object is never called.

#include "engine/objects/signal.h"
#include "framework/core/callback.h"

namespace Zelvo {

template <class... Args>
using Event = engine::Signal<Args...>;

}  // namespace Zelvo
