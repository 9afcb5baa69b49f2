/*
 * Sends JSON requests through a Transport and hands the answers to their handlers from Pump.
 * Transport callbacks only append to the mutex-guarded Inbox; Pump empties it, matches replies to
 * pending_ by number and passes them by way of HoldForNewSession to Deliver, which also takes over
 * a new session. Requests refused because their session ended wait in held_ until Renewed sends
 * them again or delivers the refusals. The response types read fields leniently: one that is
 * absent or of the wrong type comes out as empty or as nothing.
 */
#include "platform/backend_client.h"

#include <atomic>
#include <cmath>
#include <limits>

#include "engine/app/log.h"
#include "engine/time/time.h"

namespace platform {

// What the transport hands back, from any thread, until the pump takes it.
struct BackendClient::Inbox {
  struct Item {
    std::uint64_t request;  // 0 for a message
    std::uint64_t frame;    // messages: the frame of arrival
    std::string text;
  };
  std::mutex mutex;
  std::vector<Item> items;
  // Atomic because Pump stores it without the mutex while a transport thread may be reading it.
  std::atomic<std::uint64_t> frame{0};
};

namespace {

BackendData ErrorReply(const char* reason) { return BackendData{{"error", {{"backend", reason}}}}; }

// The backend's answer to a request whose session has ended or is unknown.
bool SessionEnded(const BackendData& reply) {
  // On JSON that is not an object find gives end(), so a malformed reply simply counts as no ended
  // session.
  auto error = reply.find("error");
  if (error == reply.end() || !error->is_object()) return false;
  auto why = error->find("authentication");
  return why != error->end() && *why == "NOTAUTHORIZED";
}

}  // namespace

// A "reason" text wins over the "backend" code. Other codes, such as MALFORMED_REPLY, give an
// empty text, and Pump then leaves lastFailure_ as it was.
std::string FailureText(const BackendData& errors) {
  if (!errors.is_object()) return {};
  const auto reason = errors.find("reason");
  if (reason != errors.end() && reason->is_string()) return reason->get<std::string>();
  const auto backend = errors.find("backend");
  if (backend == errors.end() || !backend->is_string()) return {};
  if (*backend == "UNAVAILABLE") return "the backend is unavailable";
  if (*backend == "timeout") return "the backend did not reply in time (timeout)";
  return {};
}

std::string SignedInText(const AuthenticationResponse& reply) {
  const std::string name = reply.DisplayName();
  if (!name.empty()) return "\"" + name + "\"";
  return reply.NewPlayer().value_or(false) ? "a new player (no display name yet)" : "an account without a display name";
}

// Anything but an object becomes an empty one, so the accessors can search data_ without checking
// its type. An "error" of "X" is kept as {"error": "X"}, and an empty error object becomes
// {"error": "UNKNOWN"}, so that HasErrors still reports the refusal.
BackendResponse::BackendResponse(BackendData data)
    : data_(data.is_object() ? std::move(data) : BackendData::object()), errors_(BackendData::object()) {
  auto it = data_.find("error");
  if (it == data_.end() || it->is_null()) return;
  // A reply whose errors are not an object still counts as refused.
  errors_ = it->is_object() ? *it : BackendData{{"error", *it}};
  if (errors_.empty()) errors_ = BackendData{{"error", "UNKNOWN"}};
}

bool BackendResponse::HasErrors() const { return !errors_.empty(); }

// The pointer leads into data_ and lasts only as long as this response. SendAs builds the response
// just for the handler call, so a handler must copy what it wants to keep.
const BackendData* BackendResponse::ScriptData() const {
  auto it = data_.find("scriptData");
  return it != data_.end() && it->is_object() ? &*it : nullptr;
}

std::string BackendResponse::JSONString() const {
  // Compact output; bytes that are not valid UTF-8 are replaced, where the default would throw.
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
  // Static, so the reference returned for an absent field stays valid after the call.
  static const BackendData kNone = BackendData::object();
  auto it = data_.find("currencies");
  return it != data_.end() && it->is_object() ? *it : kNone;
}

std::optional<std::int64_t> AccountDetailsResponse::Currency(int number) const {
  auto it = data_.find("currency" + std::to_string(number));
  // Number 3 reads "currency3". A fraction, even 5.0, or a number written as text gives nothing.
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

const BackendData& AccountDetailsResponse::VirtualGoods() const {
  static const BackendData kNone = BackendData::object();
  auto it = data_.find("virtualGoods");
  return it != data_.end() && it->is_object() ? *it : kNone;
}

const BackendData& ListVirtualGoodsResponse::VirtualGoods() const {
  static const BackendData kNone = BackendData::array();
  auto it = data_.find("virtualGoods");
  return it != data_.end() && it->is_array() ? *it : kNone;
}

std::vector<std::string> BuyVirtualGoodsResponse::BoughtShortCodes() const {
  std::vector<std::string> codes;
  auto it = data_.find("boughtItems");
  if (it == data_.end() || !it->is_array()) return codes;
  // Entries without a text short code are skipped, so the result can be shorter than the list.
  for (const auto& item : *it)
    if (item.is_object() && item.contains("shortCode") && item["shortCode"].is_string())
      codes.push_back(item["shortCode"].get<std::string>());
  return codes;
}

std::optional<int> ConsumeVirtualGoodResponse::DogId() const {
  auto it = data_.find("dogID");
  if (it == data_.end() || !it->is_number_integer()) return std::nullopt;
  const auto id = it->get<std::int64_t>();
  // Checked at 64 bits, before the narrowing: with a 32-bit int, 4294967297 would otherwise turn
  // into dog 1.
  if (id < 0 || id > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(id);
}

std::string BackendMessage::ClassName() const {
  auto it = data_.find("@class");
  return it != data_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

BackendClient& BackendClient::Instance() {
  static BackendClient client;
  return client;
}

// The inbox is shared with the transport's callbacks, which capture it and not the client, so a
// reply that comes after the client is gone still has somewhere to land.
BackendClient::BackendClient() : inbox_(std::make_shared<Inbox>()) {}

BackendClient::~BackendClient() {
  if (transport_) transport_->SetMessageCallback(nullptr);
}

void BackendClient::SetTransport(std::shared_ptr<Transport> transport) {
  // The old transport may push no more messages, but replies to requests already sent through it
  // still reach the inbox.
  if (transport_) transport_->SetMessageCallback(nullptr);
  transport_ = std::move(transport);
  if (!transport_) return;
  transport_->SetPlayer(userId_);
  transport_->SetMessageCallback([inbox = inbox_](std::string message) {
    std::lock_guard lock(inbox->mutex);
    inbox->items.push_back({0, inbox->frame.load(), std::move(message)});
  });
}

void BackendClient::Reset() {
  // The backend ends the session too, so the token is worth nothing after.
  if (!authToken_.empty() && transport_) Send(BackendData{{"@class", "EndSessionRequest"}}, nullptr);
  // Cleared only after the send above, which attaches the token to the end request.
  authToken_.clear();
  userId_.clear();
  if (transport_) transport_->SetPlayer("");
  // Requests waiting for a new session get their answers: none is coming.
  if (renewing_) Renewed(false);
  // A late refusal from the old session now matches neither endedToken_ nor authToken_, so it is
  // handed over and starts no renewal.
  endedToken_.clear();
}

void BackendClient::AbandonRequests() {
  pending_.clear();
  held_.clear();
  std::lock_guard lock(inbox_->mutex);
  // Messages carry request 0 and stay queued.
  std::erase_if(inbox_->items, [](const Inbox::Item& item) { return item.request != 0; });
}

void BackendClient::SetRequestTimeout(double seconds) {
  // Zero, negative, infinite and NaN values are refused. Requests already sent keep the deadline
  // they were given.
  if (std::isfinite(seconds) && seconds > 0)
    timeout_ = seconds;
  else
    engine::Log::Warning("BackendClient::SetRequestTimeout: " + std::to_string(seconds) + " is not a time; kept " +
                         std::to_string(timeout_));
}

void BackendClient::SetMessageHandler(const std::string& className, MessageHandler handler) {
  if (handler)
    messageHandlers_[className] = std::move(handler);
  else
    messageHandlers_.erase(className);
}

void BackendClient::Send(BackendData request, ReplyHandler onReply) { SendRequest(std::move(request), std::move(onReply), false); }

void BackendClient::SendRequest(BackendData request, ReplyHandler onReply, bool again) {
  // The deadline is fixed here: sent at 100 s with a timeout of 15, a request is overdue from 115
  // s. The request field starts as null, which HoldForNewSession reads as "no copy to send again".
  Pending sent{frame_, engine::Time::RealtimeSinceStartup() + timeout_, std::move(onReply), authToken_, {}, again};
  // A request of a session is kept, to go again should the backend have ended the session.
  if (!authToken_.empty() && request.is_object()) {
    // Copied before the token goes in, so that a second sending attaches the token of the new
    // session.
    if (renewal_) sent.request = request;
    request["authToken"] = authToken_;
  }
  // Counting starts at 1, since 0 marks a message in the inbox.
  const std::uint64_t number = nextRequest_++;
  pending_.emplace(number, std::move(sent));
  if (!transport_) {
    // Answered like any reply: in a later frame, never inside the call.
    std::lock_guard lock(inbox_->mutex);
    // The empty text is what Pump turns into the UNAVAILABLE error.
    inbox_->items.push_back({number, 0, std::string()});
    return;
  }
  transport_->Send(request.dump(-1, ' ', false, BackendData::error_handler_t::replace),
                   [inbox = inbox_, number](std::string reply) {
                     std::lock_guard lock(inbox->mutex);
                     inbox->items.push_back({number, 0, std::move(reply)});
                   });
}

void BackendClient::Pump() {
  ++frame_;
  // Stored before Poll, so that a message arriving during Poll bears this frame's number and is
  // not yet due below.
  inbox_->frame.store(frame_);
  // What the transport's own work brings in now is handed over next frame.
  if (transport_) transport_->Poll();
  struct Due {
    std::uint64_t request;
    std::string text;
  };
  std::vector<Due> due;
  {
    // The lock covers only the sorting out. Handlers run after it is released, because one that
    // sends a request may lock the same mutex again.
    std::lock_guard lock(inbox_->mutex);
    auto& items = inbox_->items;
    auto keep = items.begin();
    for (auto& item : items) {
      std::uint64_t since = item.frame;  // a reply is due from the frame after its send
      if (item.request != 0) {
        auto pending = pending_.find(item.request);
        // A reply whose request is no longer pending counts as frame 0 and so is due at once, to
        // be dropped below.
        since = pending != pending_.end() ? pending->second.sentFrame : 0;
      }
      // A request sent in frame 7 can be answered in frame 8 at the earliest, even if its reply
      // came within the send.
      if (since < frame_) {
        due.push_back({item.request, std::move(item.text)});
      } else {
        // Kept for a later frame; never moved onto itself, which would empty it.
        if (&*keep != &item) *keep = std::move(item);
        ++keep;
      }
    }
    items.erase(keep, items.end());
  }
  for (auto& item : due) {
    if (item.request != 0) {
      auto pending = pending_.find(item.request);
      if (pending == pending_.end()) {
        engine::Log::Warning("BackendClient::Pump: a reply came after its request had timed out; dropped");
        continue;
      }
      // Taken out of pending_ before the handler runs, as the handler may send or abandon requests
      // and so change the map.
      Pending sent = std::move(pending->second);
      pending_.erase(pending);
      if (item.text.empty()) {
        lastFailure_ = "the backend is unavailable";
        Deliver(ErrorReply("UNAVAILABLE"), sent.handler);
        continue;
      }
      // Parsing without exceptions: bad JSON gives a discarded value, which fails the object check
      // below and is answered as MALFORMED_REPLY.
      BackendData reply = BackendData::parse(item.text, nullptr, false);
      if (const auto error = reply.find("error"); error != reply.end())
        if (const std::string why = FailureText(*error); !why.empty()) lastFailure_ = why;
      if (!reply.is_object()) {
        engine::Log::Warning("BackendClient::Pump: a reply that is not a JSON object was dropped");
        reply = ErrorReply("MALFORMED_REPLY");
      }
      if (HoldForNewSession(sent, reply)) continue;
      Deliver(std::move(reply), sent.handler);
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
  // Runs last, so a reply already due in this frame is delivered even when its deadline has
  // passed.
  FailOverdue();
}

void BackendClient::FailOverdue() {
  const double now = engine::Time::RealtimeSinceStartup();
  // Handlers are collected first and called after the walk, since they may change pending_
  // themselves.
  std::vector<ReplyHandler> overdue;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // The frame check keeps a request sent by a handler during this Pump from failing in the same
    // frame.
    if (it->second.sentFrame < frame_ && now >= it->second.deadline) {
      overdue.push_back(std::move(it->second.handler));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& handler : overdue) {
    engine::Log::Warning("BackendClient::Pump: a request got no reply within " + std::to_string(timeout_) +
                         " s (timeout)");
    lastFailure_ = "the backend did not reply within " + std::to_string(static_cast<int>(timeout_)) + " s (timeout)";
    Deliver(ErrorReply("timeout"), handler);
  }
}

bool BackendClient::HoldForNewSession(Pending& sent, BackendData& reply) {
  // Not held are requests sent without a session, those already sent again, which prevents an
  // endless loop of renewals, and those sent while no renewal was set, of which no copy exists.
  if (!renewal_ || sent.sentAgain || sent.token.empty() || sent.request.is_null() || !SessionEnded(reply)) return false;
  const bool ofEndedSession = !endedToken_.empty() && sent.token == endedToken_;
  if (ofEndedSession && !renewing_) {
    if (!Authenticated()) return false;
    // Renewed while this one was on its way: it goes again at once.
    SendRequest(std::move(sent.request), std::move(sent.handler), true);
    return true;
  }
  if (!ofEndedSession) {
    // Only a refusal of the current session starts a renewal. Further refusals of that session,
    // arriving while it runs, skip this block and join held_.
    if (renewing_ || sent.token != authToken_) return false;  // of a session before
    renewing_ = true;
    endedToken_ = authToken_;
    engine::Log::Info("BackendClient: the backend has ended the session; signing in again");
    // The renewal may answer after the client is destroyed; the expired pointer then keeps the
    // callback from touching it.
    std::weak_ptr<int> alive = alive_;
    renewal_([this, alive](bool renewed) {
      if (!alive.expired()) Renewed(renewed);
    });
  }
  held_.push_back({std::move(sent.request), std::move(sent.handler), std::move(reply)});
  return true;
}

void BackendClient::Renewed(bool renewed) {
  // A second answer, or one that comes after Reset has already settled the renewal, does nothing.
  if (!renewing_) return;
  renewing_ = false;
  // Moved out first, because the sends and handlers below may lead to new entries in held_.
  std::vector<Held> held = std::move(held_);
  held_.clear();
  // The word of the renewal is not enough: there must be a session, and its token must differ from
  // the ended one.
  if (renewed && Authenticated() && authToken_ != endedToken_) {
    for (Held& h : held) SendRequest(std::move(h.request), std::move(h.handler), true);
    return;
  }
  engine::Log::Warning("BackendClient: no new session; the requests of the ended one are answered so");
  // Signed out before the refusals are delivered, so their handlers already see Authenticated() as
  // false.
  authToken_.clear();
  userId_.clear();
  endedToken_.clear();
  if (transport_) transport_->SetPlayer("");
  for (Held& h : held) Deliver(std::move(h.reply), h.handler);
}

void BackendClient::Deliver(BackendData reply, const ReplyHandler& handler) {
  auto token = reply.find("authToken");
  auto user = reply.find("userId");
  // A session is taken over only from a reply without an "error" field that has both a non-empty
  // token and a text user id; other replies leave the current one in place.
  if (!reply.contains("error") && token != reply.end() && token->is_string() && !token->get<std::string>().empty() &&
      user != reply.end() && user->is_string()) {
    authToken_ = token->get<std::string>();
    userId_ = user->get<std::string>();
    if (transport_) transport_->SetPlayer(userId_);
  }
  // Called after the session is stored, so a handler can send requests in the new session straight
  // away.
  if (handler) handler(std::move(reply));
}

BackendRequest::BackendRequest(BackendClient& client, const char* className) : client_(&client) {
  body_["@class"] = className;
}

void DeviceAuthenticationRequest::Send(std::function<void(const AuthenticationResponse&)> handler) const {
  // Works on a copy, and reads the device id at sending, so an id set after this request was
  // created is still used.
  BackendData body = body_;
  body["deviceId"] = client_->DeviceId();
  SendAs(std::move(body), std::move(handler));
}

LogEventRequest::LogEventRequest(BackendClient& client) : BackendRequest(client, "LogEventRequest") {
  // Present from the start, so an event without attributes still sends an empty object.
  body_["attributes"] = BackendData::object();
}

LogEventRequest& LogEventRequest::SetNumberAttribute(const std::string& name, std::int64_t value) {
  // Setting the same name again replaces the earlier value, whatever its kind.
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
