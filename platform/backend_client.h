#pragma once
// The game's client library of its backend: typed requests, replies with
// errors and script data, and messages the backend pushes. Requests are sent
// through a Transport; every reply and message is queued and handed over only
// by Pump, which the game calls once a frame on its main thread. A reply thus
// always arrives in a later frame than its request, never inside the send.
// Every request has a deadline: one not answered in time is answered by the
// client itself with the error {"backend": "timeout"}, and a reply that comes
// after that is dropped. When the backend answers that the session has ended
// ({"authentication": "NOTAUTHORIZED"} to a request of the session), a
// session renewal, when one is set, signs in again and the requests so
// answered are sent again in the new session.
//
// The wire shape (JSON objects with "@class", "authToken", typed fields;
// replies with "error" and "scriptData") is the backend's; see
// server/backend_service.h.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend_transport.h"

namespace platform {

// The backend's data objects: JSON that keeps its keys in insertion order.
using BackendData = nlohmann::ordered_json;

// What failed on the way to the backend, in words, from a reply's errors:
// the transport's reason, or that the backend was unavailable or did not
// reply in time; empty for the backend's own refusals.
std::string FailureText(const BackendData& errors);

class AuthenticationResponse;
// Who signed in, for the screen: the display name the backend returned, or
// for an account without one "a new player (no display name yet)" or "an
// account without a display name".
std::string SignedInText(const AuthenticationResponse& reply);

class BackendResponse {
 public:
  explicit BackendResponse(BackendData data);
  bool HasErrors() const;
  // The errors: text keys to values; an empty object when there are none.
  const BackendData& Errors() const { return errors_; }
  // What the event script returned; nothing when the reply carries none.
  const BackendData* ScriptData() const;
  const BackendData& JSONData() const { return data_; }
  std::string JSONString() const;

 protected:
  std::string Text(const char* key) const;  // "" when absent or not text

  BackendData data_;
  BackendData errors_;
};

class AuthenticationResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
  std::string DisplayName() const { return Text("displayName"); }
  // True when the backend made the account with this request; may be absent.
  std::optional<bool> NewPlayer() const;
  std::string UserId() const { return Text("userId"); }
  std::string AuthToken() const { return Text("authToken"); }
};
using RegistrationResponse = AuthenticationResponse;

class AccountDetailsResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
  // Every named currency (card counts by card name); an empty object when absent.
  const BackendData& Currencies() const;
  // Numbered currencies 1..6; nothing when absent or not a whole number.
  std::optional<std::int64_t> Currency(int number) const;
  std::string DisplayName() const { return Text("displayName"); }
  std::optional<std::string> LocationCountry() const;
  std::string UserId() const { return Text("userId"); }
  // Virtual goods owned and not yet consumed, by short code; an empty object when absent.
  const BackendData& VirtualGoods() const;
};

class LogEventResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
};
class ChangeUserDetailsResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
};
class SocialDisconnectResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
};

class ListVirtualGoodsResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
  // The goods as listed; an empty list when absent.
  const BackendData& VirtualGoods() const;
};
// The answer to a purchase, with virtual currency or through the store.
class BuyVirtualGoodsResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
  // Short codes of the goods credited (or, for an order credited before, the
  // goods it credited then); empty when none is named.
  std::vector<std::string> BoughtShortCodes() const;
};
class ConsumeVirtualGoodResponse : public BackendResponse {
 public:
  using BackendResponse::BackendResponse;
  // The breed a consumed shelter good adopts.
  std::optional<int> DogId() const;
};

// A message the backend pushed to this player.
class BackendMessage {
 public:
  explicit BackendMessage(BackendData data) : data_(std::move(data)) {}
  std::string ClassName() const;
  const BackendData& JSONData() const { return data_; }

 private:
  BackendData data_;
};

class BackendClient {
 public:
  using ReplyHandler = std::function<void(BackendData reply)>;
  using MessageHandler = std::function<void(const BackendMessage& message)>;

  // The process-wide client the game uses.
  static BackendClient& Instance();

  BackendClient();
  ~BackendClient();
  BackendClient(const BackendClient&) = delete;
  BackendClient& operator=(const BackendClient&) = delete;

  void SetTransport(std::shared_ptr<Transport> transport);
  bool Available() const { return transport_ != nullptr; }
  // The id the device authentication sends (see platform/device_id.h).
  void SetDeviceId(std::string deviceId) { deviceId_ = std::move(deviceId); }
  const std::string& DeviceId() const { return deviceId_; }

  // Why the last request the backend did not answer failed, in words
  // ("nobody is listening at ...", a timeout); empty while none has.
  const std::string& LastFailure() const { return lastFailure_; }

  // Signed in: the session of the last authentication reply without errors.
  bool Authenticated() const { return !authToken_.empty(); }
  const std::string& UserId() const { return userId_; }
  // Ends the session, at the backend too. Replies already on their way are
  // still handed over.
  void Reset();

  // Signs in again once the backend has ended the session: called with done
  // when a request of the session is answered that it has ended; it signs the
  // same account in again and calls done with whether it did. The requests
  // answered so meanwhile are then sent again in the new session, once each
  // and in order, or, when it failed, handed those answers (and the client is
  // signed out). Empty: such answers are handed over like any other.
  using SessionRenewal = std::function<void(std::function<void(bool renewed)> done)>;
  void SetSessionRenewal(SessionRenewal renewal) { renewal_ = std::move(renewal); }

  // How long a request waits for its reply, in seconds of the engine's
  // real-time clock (engine::Time::RealtimeSinceStartup).
  static constexpr double kDefaultRequestTimeout = 15.0;
  void SetRequestTimeout(double seconds);
  double RequestTimeout() const { return timeout_; }

  // Hands over every reply and message that came in before this frame, then
  // fails the requests whose deadline has passed.
  void Pump();
  // Requests sent and not yet answered or handed over (main thread).
  std::size_t Outstanding() const { return pending_.size(); }
  // Forgets every request still waiting, held or answered and not yet handed
  // over: no handler of theirs is called (tests, so the next finds none).
  void AbandonRequests();

  // One handler per message class ("MatchFoundMessage", ...); an empty handler removes it.
  void SetMessageHandler(const std::string& className, MessageHandler handler);

  // Used by the requests: sends one request, with the session attached.
  void Send(BackendData request, ReplyHandler onReply);

 private:
  struct Inbox;
  struct Pending {
    std::uint64_t sentFrame;
    double deadline;
    ReplyHandler handler;
    // A request of a session, kept to be sent again should the session end.
    std::string token;
    BackendData request;
    bool sentAgain = false;
  };
  struct Held {
    BackendData request;
    ReplyHandler handler;
    BackendData reply;  // the refusal, handed over if no new session comes
  };
  void SendRequest(BackendData request, ReplyHandler onReply, bool again);
  void Deliver(BackendData reply, const ReplyHandler& handler);
  // Whether the reply tells that the request's session has ended and the
  // request waits for a new one instead of being answered.
  bool HoldForNewSession(Pending& sent, BackendData& reply);
  void Renewed(bool renewed);
  void FailOverdue();

  std::shared_ptr<Transport> transport_;
  std::shared_ptr<Inbox> inbox_;
  std::map<std::uint64_t, Pending> pending_;  // by request number, main thread only
  std::uint64_t nextRequest_ = 1;
  double timeout_ = kDefaultRequestTimeout;
  std::string deviceId_;
  std::string authToken_;
  std::string userId_;
  std::uint64_t frame_ = 0;
  std::map<std::string, MessageHandler> messageHandlers_;
  SessionRenewal renewal_;
  bool renewing_ = false;
  std::string endedToken_;  // of the session the renewal replaces
  std::string lastFailure_;
  std::vector<Held> held_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the renewal's answer
};

// Base of the typed requests: the fields set so far are sent by Send, which
// takes a copy, so one request object can be set and sent again and again.
class BackendRequest {
 public:
  const BackendData& Body() const { return body_; }

 protected:
  BackendRequest(BackendClient& client, const char* className);
  void Set(const char* key, BackendData value) { body_[key] = std::move(value); }
  template <class Reply>
  void SendAs(BackendData body, std::function<void(const Reply&)> handler) const {
    client_->Send(std::move(body), [handler = std::move(handler)](BackendData reply) {
      if (handler) handler(Reply(std::move(reply)));
    });
  }

  BackendClient* client_;
  BackendData body_;
};

class DeviceAuthenticationRequest : public BackendRequest {
 public:
  explicit DeviceAuthenticationRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "DeviceAuthenticationRequest") {}
  DeviceAuthenticationRequest& SetDisplayName(std::string name) { return Set("displayName", name), *this; }
  // Sends with the client's device id.
  void Send(std::function<void(const AuthenticationResponse&)> handler) const;
};

class AuthenticationRequest : public BackendRequest {
 public:
  explicit AuthenticationRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "AuthenticationRequest") {}
  AuthenticationRequest& SetUserName(std::string name) { return Set("userName", name), *this; }
  AuthenticationRequest& SetPassword(std::string password) { return Set("password", password), *this; }
  void Send(std::function<void(const AuthenticationResponse&)> handler) const { SendAs(body_, handler); }
};

class RegistrationRequest : public BackendRequest {
 public:
  explicit RegistrationRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "RegistrationRequest") {}
  RegistrationRequest& SetDisplayName(std::string name) { return Set("displayName", name), *this; }
  RegistrationRequest& SetUserName(std::string name) { return Set("userName", name), *this; }
  RegistrationRequest& SetPassword(std::string password) { return Set("password", password), *this; }
  void Send(std::function<void(const RegistrationResponse&)> handler) const { SendAs(body_, handler); }
};

class ChangeUserDetailsRequest : public BackendRequest {
 public:
  explicit ChangeUserDetailsRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "ChangeUserDetailsRequest") {}
  ChangeUserDetailsRequest& SetDisplayName(std::string name) { return Set("displayName", name), *this; }
  ChangeUserDetailsRequest& SetUserName(std::string name) { return Set("userName", name), *this; }
  ChangeUserDetailsRequest& SetNewPassword(std::string password) { return Set("newPassword", password), *this; }
  ChangeUserDetailsRequest& SetOldPassword(std::string password) { return Set("oldPassword", password), *this; }
  void Send(std::function<void(const ChangeUserDetailsResponse&)> handler) const { SendAs(body_, handler); }
};

class GooglePlayConnectRequest : public BackendRequest {
 public:
  explicit GooglePlayConnectRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "GooglePlayConnectRequest") {}
  GooglePlayConnectRequest& SetCode(std::string code) { return Set("code", code), *this; }
  GooglePlayConnectRequest& SetRedirectUri(std::string uri) { return Set("redirectUri", uri), *this; }
  GooglePlayConnectRequest& SetDisplayName(std::string name) { return Set("displayName", name), *this; }
  GooglePlayConnectRequest& SetDoNotLinkToCurrentPlayer(bool value) {
    return Set("doNotLinkToCurrentPlayer", value), *this;
  }
  GooglePlayConnectRequest& SetSwitchIfPossible(bool value) { return Set("switchIfPossible", value), *this; }
  void Send(std::function<void(const AuthenticationResponse&)> handler) const { SendAs(body_, handler); }
};

class SocialDisconnectRequest : public BackendRequest {
 public:
  explicit SocialDisconnectRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "SocialDisconnectRequest") {}
  SocialDisconnectRequest& SetSystemId(std::string id) { return Set("systemId", id), *this; }
  void Send(std::function<void(const SocialDisconnectResponse&)> handler) const { SendAs(body_, handler); }
};

class AccountDetailsRequest : public BackendRequest {
 public:
  explicit AccountDetailsRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "AccountDetailsRequest") {}
  void Send(std::function<void(const AccountDetailsResponse&)> handler) const { SendAs(body_, handler); }
};

class ListVirtualGoodsRequest : public BackendRequest {
 public:
  explicit ListVirtualGoodsRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "ListVirtualGoodsRequest") {}
  void Send(std::function<void(const ListVirtualGoodsResponse&)> handler) const { SendAs(body_, handler); }
};

class BuyVirtualGoodsRequest : public BackendRequest {
 public:
  explicit BuyVirtualGoodsRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "BuyVirtualGoodsRequest") {}
  BuyVirtualGoodsRequest& SetShortCode(std::string code) { return Set("shortCode", code), *this; }
  BuyVirtualGoodsRequest& SetCurrencyType(int type) { return Set("currencyType", type), *this; }
  BuyVirtualGoodsRequest& SetQuantity(int quantity) { return Set("quantity", quantity), *this; }
  void Send(std::function<void(const BuyVirtualGoodsResponse&)> handler) const { SendAs(body_, handler); }
};

class ConsumeVirtualGoodRequest : public BackendRequest {
 public:
  explicit ConsumeVirtualGoodRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "ConsumeVirtualGoodRequest") {}
  ConsumeVirtualGoodRequest& SetShortCode(std::string code) { return Set("shortCode", code), *this; }
  ConsumeVirtualGoodRequest& SetQuantity(int quantity) { return Set("quantity", quantity), *this; }
  void Send(std::function<void(const ConsumeVirtualGoodResponse&)> handler) const { SendAs(body_, handler); }
};

// A store receipt for the backend to verify and credit.
class GooglePlayBuyGoodsRequest : public BackendRequest {
 public:
  explicit GooglePlayBuyGoodsRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "GooglePlayBuyGoodsRequest") {}
  GooglePlayBuyGoodsRequest& SetSignature(std::string signature) { return Set("signature", signature), *this; }
  GooglePlayBuyGoodsRequest& SetSignedData(std::string data) { return Set("signedData", data), *this; }
  void Send(std::function<void(const BuyVirtualGoodsResponse&)> handler) const { SendAs(body_, handler); }
};

// A rewarded ad's signed reward, for the backend to record.
class AdRewardRequest : public BackendRequest {
 public:
  explicit AdRewardRequest(BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, "AdRewardRequest") {}
  AdRewardRequest& SetSignature(std::string signature) { return Set("signature", signature), *this; }
  AdRewardRequest& SetSignedData(std::string data) { return Set("signedData", data), *this; }
  void Send(std::function<void(const BackendResponse&)> handler) const { SendAs(body_, handler); }
};

// A text for a vendor's stand-in beside the backend to sign: a store
// purchase ("StoreStandInSignRequest") or an ad reward ("AdStandInSignRequest").
// The answer carries "signature".
class VendorSignRequest : public BackendRequest {
 public:
  VendorSignRequest(const char* kind, BackendClient& client = BackendClient::Instance())
      : BackendRequest(client, kind) {}
  VendorSignRequest& SetSignedData(std::string data) { return Set("signedData", data), *this; }
  void Send(std::function<void(const BackendResponse&)> handler) const { SendAs(body_, handler); }
};

// A server-side event: an event key and named attributes, each a whole
// number, a text or a JSON value.
class LogEventRequest : public BackendRequest {
 public:
  explicit LogEventRequest(BackendClient& client = BackendClient::Instance());
  LogEventRequest& SetEventKey(std::string key) { return Set("eventKey", key), *this; }
  LogEventRequest& SetNumberAttribute(const std::string& name, std::int64_t value);
  LogEventRequest& SetTextAttribute(const std::string& name, std::string value);
  LogEventRequest& SetJsonAttribute(const std::string& name, BackendData value);
  void Send(std::function<void(const LogEventResponse&)> handler) const { SendAs(body_, handler); }
};

}  // namespace platform
