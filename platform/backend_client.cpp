#include "platform/backend_client.h"

#include <atomic>

#include "engine/log.h"

namespace platform {

struct BackendClient::Inbox {
  struct Item {
    std::uint64_t frame;  // replies: the frame of the send; messages: of arrival
    bool isMessage;
    std::string text;
    ReplyHandler handler;
  };
  std::mutex mutex;
  std::vector<Item> items;
  std::size_t outstanding = 0;
  std::atomic<std::uint64_t> frame{0};
};

namespace {

BackendData ErrorReply(const char* reason) { return BackendData{{"error", {{"backend", reason}}}}; }

}  // namespace

BackendResponse::BackendResponse(BackendData data)
    : data_(data.is_object() ? std::move(data) : BackendData::object()), errors_(BackendData::object()) {
  auto it = data_.find("error");
  if (it == data_.end() || it->is_null()) return;
  // A reply whose errors are not an object still counts as refused.
  errors_ = it->is_object() ? *it : BackendData{{"error", *it}};
  if (errors_.empty()) errors_ = BackendData{{"error", "UNKNOWN"}};
}

bool BackendResponse::HasErrors() const { return !errors_.empty(); }

const BackendData* BackendResponse::ScriptData() const {
  auto it = data_.find("scriptData");
  return it != data_.end() && it->is_object() ? &*it : nullptr;
}

std::string BackendResponse::JSONString() const {
  return data_.dump(-1, ' ', false, BackendData::error_handler_t::replace);
}

std::string BackendResponse::Text(const char* key) const {
  auto it = data_.find(key);
  return it != data_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<bool> AuthenticationResponse::NewPlayer() const {
  auto it = data_.find("newPlayer");
  if (it == data_.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

const BackendData& AccountDetailsResponse::Currencies() const {
  static const BackendData kNone = BackendData::object();
  auto it = data_.find("currencies");
  return it != data_.end() && it->is_object() ? *it : kNone;
}

std::optional<std::int64_t> AccountDetailsResponse::Currency(int number) const {
  auto it = data_.find("currency" + std::to_string(number));
  if (it == data_.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

std::optional<std::string> AccountDetailsResponse::LocationCountry() const {
  auto location = data_.find("location");
  if (location == data_.end() || !location->is_object()) return std::nullopt;
  auto country = location->find("country");
  if (country == location->end() || !country->is_string()) return std::nullopt;
  return country->get<std::string>();
}

std::string BackendMessage::ClassName() const {
  auto it = data_.find("@class");
  return it != data_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

BackendClient& BackendClient::Instance() {
  static BackendClient client;
  return client;
}

BackendClient::BackendClient() : inbox_(std::make_shared<Inbox>()) {}

BackendClient::~BackendClient() {
  if (transport_) transport_->SetMessageCallback(nullptr);
}

void BackendClient::SetTransport(std::shared_ptr<Transport> transport) {
  if (transport_) transport_->SetMessageCallback(nullptr);
  transport_ = std::move(transport);
  if (!transport_) return;
  transport_->SetPlayer(userId_);
  transport_->SetMessageCallback([inbox = inbox_](std::string message) {
    std::lock_guard lock(inbox->mutex);
    inbox->items.push_back({inbox->frame.load(), true, std::move(message), nullptr});
  });
}

void BackendClient::Reset() {
  authToken_.clear();
  userId_.clear();
  if (transport_) transport_->SetPlayer("");
}

std::size_t BackendClient::Outstanding() const {
  std::lock_guard lock(inbox_->mutex);
  return inbox_->outstanding;
}

void BackendClient::SetMessageHandler(const std::string& className, MessageHandler handler) {
  if (handler)
    messageHandlers_[className] = std::move(handler);
  else
    messageHandlers_.erase(className);
}

void BackendClient::Send(BackendData request, ReplyHandler onReply) {
  if (!authToken_.empty() && request.is_object()) request["authToken"] = authToken_;
  const std::uint64_t sentFrame = frame_;
  {
    std::lock_guard lock(inbox_->mutex);
    ++inbox_->outstanding;
    if (!transport_) {
      // Answered like any reply: in a later frame, never inside the call.
      inbox_->items.push_back({sentFrame, false, std::string(), std::move(onReply)});
      return;
    }
  }
  transport_->Send(request.dump(-1, ' ', false, BackendData::error_handler_t::replace),
                   [inbox = inbox_, sentFrame, handler = std::move(onReply)](std::string reply) mutable {
                     std::lock_guard lock(inbox->mutex);
                     inbox->items.push_back({sentFrame, false, std::move(reply), std::move(handler)});
                   });
}

void BackendClient::Pump() {
  ++frame_;
  inbox_->frame.store(frame_);
  std::vector<Inbox::Item> due;
  {
    std::lock_guard lock(inbox_->mutex);
    auto& items = inbox_->items;
    auto keep = items.begin();
    for (auto& item : items) {
      if (item.frame < frame_) {
        if (!item.isMessage) --inbox_->outstanding;
        due.push_back(std::move(item));
      } else {
        *keep++ = std::move(item);
      }
    }
    items.erase(keep, items.end());
  }
  for (auto& item : due) {
    if (!item.isMessage) {
      if (item.text.empty()) {
        Deliver(ErrorReply("UNAVAILABLE"), item.handler);
        continue;
      }
      BackendData reply = BackendData::parse(item.text, nullptr, false);
      if (!reply.is_object()) {
        engine::Log::Warning("BackendClient::Pump: a reply that is not a JSON object was dropped");
        reply = ErrorReply("MALFORMED_REPLY");
      }
      Deliver(std::move(reply), item.handler);
      continue;
    }
    BackendMessage message(BackendData::parse(item.text, nullptr, false));
    auto handler = messageHandlers_.find(message.ClassName());
    if (handler == messageHandlers_.end()) {
      engine::Log::Warning("BackendClient::Pump: no handler for message \"" + message.ClassName() + "\"");
      continue;
    }
    handler->second(message);
  }
}

void BackendClient::Deliver(BackendData reply, const ReplyHandler& handler) {
  auto token = reply.find("authToken");
  auto user = reply.find("userId");
  if (!reply.contains("error") && token != reply.end() && token->is_string() && !token->get<std::string>().empty() &&
      user != reply.end() && user->is_string()) {
    authToken_ = token->get<std::string>();
    userId_ = user->get<std::string>();
    if (transport_) transport_->SetPlayer(userId_);
  }
  if (handler) handler(std::move(reply));
}

BackendRequest::BackendRequest(BackendClient& client, const char* className) : client_(&client) {
  body_["@class"] = className;
}

void DeviceAuthenticationRequest::Send(std::function<void(const AuthenticationResponse&)> handler) const {
  BackendData body = body_;
  body["deviceId"] = client_->DeviceId();
  SendAs(std::move(body), std::move(handler));
}

LogEventRequest::LogEventRequest(BackendClient& client) : BackendRequest(client, "LogEventRequest") {
  body_["attributes"] = BackendData::object();
}

LogEventRequest& LogEventRequest::SetNumberAttribute(const std::string& name, std::int64_t value) {
  body_["attributes"][name] = value;
  return *this;
}

LogEventRequest& LogEventRequest::SetTextAttribute(const std::string& name, std::string value) {
  body_["attributes"][name] = std::move(value);
  return *this;
}

LogEventRequest& LogEventRequest::SetJsonAttribute(const std::string& name, BackendData value) {
  body_["attributes"][name] = std::move(value);
  return *this;
}

}  // namespace platform
