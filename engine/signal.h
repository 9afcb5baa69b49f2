#pragma once
// A small engine-level signal: connect returns a token that disconnects.
// Emitting walks a snapshot, so handlers may connect and disconnect freely.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  std::uint64_t Connect(Handler handler) {
    auto next = std::make_shared<List>(*list_);
    next->push_back({++lastToken_, std::move(handler)});
    list_ = std::move(next);
    return lastToken_;
  }

  void Disconnect(std::uint64_t token) {
    auto next = std::make_shared<List>();
    for (const auto& e : *list_)
      if (e.token != token) next->push_back(e);
    list_ = std::move(next);
  }

  void Emit(Args... args) const {
    std::shared_ptr<const List> snapshot = list_;
    for (const auto& e : *snapshot) e.handler(args...);
  }

  std::size_t Size() const { return list_->size(); }

 private:
  struct Entry {
    std::uint64_t token;
    Handler handler;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  std::uint64_t lastToken_ = 0;
};

}  // namespace engine
