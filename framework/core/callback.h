#pragma once
// The framework's handler type: a comparable callable, bound to a target
// object's method, a free function or a lambda (engine/delegate.h). Two
// callbacks built from the same method of the same object are equal, which
// is how listeners are removed. One bound to an engine object that has been
// destroyed is never called.
//
//   auto cb = Callback<int>::Bind<&Hud::OnScore>(this);
//   Callback<bool> done([](bool ok) { ... });           // equals only its copies
//   Callback<bool> owned(this, [this](bool ok) { ... }); // dead once `this` is destroyed

#include "engine/objects/delegate.h"

namespace Zelvo {

template <class... Args>
using Callback = engine::Delegate<Args...>;

}  // namespace Zelvo
