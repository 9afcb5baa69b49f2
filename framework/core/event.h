#pragma once
// A multicast event of comparable callbacks, as the root object's frame
// hooks use: the same handler added twice runs twice; removal takes the last
// equal handler; a change during a raise takes effect on the next raise.

#include <memory>
#include <vector>

#include "framework/core/callback.h"

namespace Zelvo {

template <class... Args>
class Event {
 public:
  using Handler = Callback<Args...>;

  void Add(const Handler& handler) {
    auto next = std::make_shared<List>(*list_);
    next->push_back(handler);
    list_ = std::move(next);
  }

  void Remove(const Handler& handler) {
    for (auto it = list_->rbegin(); it != list_->rend(); ++it) {
      if (*it == handler) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + (std::distance(it, list_->rend()) - 1));
        list_ = std::move(next);
        return;
      }
    }
  }

  void Raise(const Args&... args) const {
    std::shared_ptr<const List> snapshot = list_;
    for (const Handler& h : *snapshot)
      if (h.IsTargetAlive()) h(args...);
  }

  std::size_t Count() const { return list_->size(); }

 private:
  using List = std::vector<Handler>;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
};

}  // namespace Zelvo
