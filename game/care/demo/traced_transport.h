#pragma once
// Between a demonstration's client and the backend in this process: prints
// every event sent (its key and attributes) and its answer, while traced.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend_client.h"
#include "platform/backend_transport.h"

namespace CareDemo {

class TracedTransport : public platform::Transport {
 public:
  using Json = platform::BackendData;
  TracedTransport(std::shared_ptr<platform::Transport> inner, std::function<void(const std::string&)> print)
      : inner_(std::move(inner)), print_(std::move(print)) {}
  void Send(std::string request, ReplyCallback onReply) override {
    const Json parsed = Json::parse(request, nullptr, false);
    std::string key = parsed.is_object() ? parsed.value("eventKey", "") : "";
    if (key.empty() || !traced) return inner_->Send(std::move(request), std::move(onReply));
    std::string attributes = parsed.value("attributes", Json::object()).dump();
    print_("sent     " + key + " " + attributes);
    ++sent;
    keys.push_back(key);
    inner_->Send(std::move(request), [this, key, onReply = std::move(onReply)](std::string reply) {
      const Json answer = Json::parse(reply, nullptr, false);
      const bool refused = answer.is_object() && answer.contains("error");
      print_("answered " + key + ": " + (refused ? "refused " + answer["error"].dump() : std::string("ok")));
      onReply(std::move(reply));
    });
  }
  void SetMessageCallback(MessageCallback onMessage) override { inner_->SetMessageCallback(std::move(onMessage)); }
  void SetPlayer(const std::string& playerId) override { inner_->SetPlayer(playerId); }

  int Count(std::string_view key) const { return static_cast<int>(std::count(keys.begin(), keys.end(), key)); }

  bool traced = false;
  int sent = 0;
  std::vector<std::string> keys;  // of the events traced, in order

 private:
  std::shared_ptr<platform::Transport> inner_;
  std::function<void(const std::string&)> print_;
};

}  // namespace CareDemo
