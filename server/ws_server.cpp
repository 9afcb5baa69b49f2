#include "server/ws_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "server/server_log.h"

namespace server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

namespace {

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// The reply to a request refused before it reached the backend.
std::string RefusedReply(std::string_view request, const char* key, const char* reason) {
  const json parsed = json::parse(request, nullptr, false);
  json reply = {{"@class", "ErrorResponse"}, {"error", {{key, reason}}}};
  if (parsed.is_object()) {
    if (auto id = parsed.find("requestId"); id != parsed.end() && id->is_string()) reply["requestId"] = *id;
    if (auto kind = parsed.find("@class"); kind != parsed.end() && kind->is_string()) {
      std::string name = kind->get<std::string>();
      if (name.size() > 7 && name.ends_with("Request")) reply["@class"] = name.substr(0, name.size() - 7) + "Response";
    }
  }
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The address a caller's sign-ins are bounded by: its IPv4 address, or the
// /64 network of an IPv6 one (one host may hold a whole /64).
std::string BoundedAddress(const net::ip::address& address) {
  if (!address.is_v6()) return address.to_string();
  const net::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
  auto bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return net::ip::address_v6(bytes).to_string() + "/64";
}

// The connection's stream tells its connection when bytes come in: a
// request's deadline runs from its first byte, since each byte would restart
// an idle time. It limits nothing.
class ArrivalWatch {
 public:
  std::function<void()> onBytes;

 private:
  friend class beast::rate_policy_access;
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  std::size_t available_read_bytes() const noexcept { return kAll; }
  std::size_t available_write_bytes() const noexcept { return kAll; }
  void transfer_read_bytes(std::size_t n) {
    if (n > 0 && onBytes) onBytes();
  }
  void transfer_write_bytes(std::size_t) const noexcept {}
  void on_timer() const noexcept {}
};
using Stream = beast::basic_stream<tcp, net::any_io_executor, ArrivalWatch>;

}  // namespace

class WsSession;

struct WebSocketServer::Impl {
  Impl(BackendService& b, WebSocketServerOptions o)
      : backend(b), options(std::move(o)), workers(std::max<std::size_t>(1, options.workers)) {}

  void Accept();
  void Bind(const std::shared_ptr<WsSession>& session, const std::string& player);
  // Drops the player's entries of this session and of sessions gone.
  void Unbind(const std::string& player, const WsSession* session);
  void Release(const std::string& address);
  // A request on its way through the store's writer: Stop waits for it.
  void AsyncStarted();
  void AsyncEnded();
  void WaitForAsync();

  BackendService& backend;
  WebSocketServerOptions options;
  mutable std::mutex mutex;
  std::map<std::string, std::size_t> perAddress;
  std::size_t connections = 0;
  std::multimap<std::string, std::weak_ptr<WsSession>> byPlayer;
  std::atomic<int> port{0};
  std::atomic<std::size_t> asyncPending{0};
  net::thread_pool workers;
  // Declared last: its handlers (and the connections they hold) go before the maps and the workers above.
  net::io_context ioc;
  std::optional<tcp::acceptor> acceptor;
  std::vector<std::thread> threads;
};

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket&& socket, WebSocketServer::Impl& impl, std::string address)
      : ws_(std::move(socket)),
        deadline_(ws_.get_executor()),
        impl_(impl),
        address_(std::move(address)) {
    boost::system::error_code ec;
    const auto local = beast::get_lowest_layer(ws_).socket().local_endpoint(ec);
    if (!ec) caller_.relayHost = local.address().to_string();
    const auto remote = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
    if (!ec) caller_.address = BoundedAddress(remote.address());
    tokens_ = impl_.options.requestsPerSecond * 2;
    refilled_ = std::chrono::steady_clock::now();
  }
  ~WsSession() {
    impl_.Unbind(player_, nullptr);
    impl_.Release(address_);
  }

  void Run() {
    net::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->Start(); });
  }

  // On this connection's strand.
  void Queue(std::string text) {
    if (closing_) return;
    if (queuedBytes_ + text.size() > impl_.options.maxQueuedBytes) {
      Log::Warning("WebSocketServer: a connection that does not read its replies was closed");
      closing_ = true;
      beast::get_lowest_layer(ws_).close();
      return;
    }
    queuedBytes_ += text.size();
    queue_.push_back(std::move(text));
    if (!writing_) Write();
  }

  net::any_io_executor Executor() { return ws_.get_executor(); }

 private:
  void Start() {
    // The whole handshake, HTTP upgrade included, must come in time.
    beast::get_lowest_layer(ws_).expires_after(Seconds(impl_.options.handshakeSeconds));
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = Seconds(impl_.options.handshakeSeconds);
    timeout.idle_timeout = Seconds(impl_.options.idleSeconds);
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.read_message_max(impl_.options.maxMessageBytes);
    ws_.async_accept([self = shared_from_this()](beast::error_code ec) { self->Accepted(ec); });
  }

  void Accepted(beast::error_code ec) {
    if (ec) return;
    beast::get_lowest_layer(ws_).expires_never();
    std::weak_ptr<WsSession> weak = shared_from_this();
    ws_.next_layer().rate_policy().onBytes = [weak] {
      if (auto self = weak.lock()) self->BytesCame();
    };
    // A ping or pong between requests is no request: the deadline waits for the next one.
    ws_.control_callback([weak](websocket::frame_type kind, beast::string_view) {
      if (auto self = weak.lock(); self && kind != websocket::frame_type::close && !self->inMessage_) self->EndDeadline();
    });
    Read();
  }

  // A request's first bytes start its deadline (on this connection's strand).
  void BytesCame() {
    if (deadlineRunning_ || closing_) return;
    deadlineRunning_ = true;
    const std::uint64_t generation = ++deadlineGeneration_;
    deadline_.expires_after(Seconds(impl_.options.requestSeconds));
    std::weak_ptr<WsSession> weak = shared_from_this();
    deadline_.async_wait([weak, generation](beast::error_code ec) {
      auto self = weak.lock();
      if (ec || !self || !self->deadlineRunning_ || generation != self->deadlineGeneration_) return;
      Log::Warning("WebSocketServer: a connection whose request did not come whole in " +
                   std::to_string(self->impl_.options.requestSeconds) + " s was closed");
      self->closing_ = true;
      beast::get_lowest_layer(self->ws_).close();
    });
  }

  void EndDeadline() {
    deadlineRunning_ = false;
    ++deadlineGeneration_;
    deadline_.cancel();
  }

  // A message is read in parts, so that a part tells that one has begun.
  void Read() {
    ws_.async_read_some(buffer_, impl_.options.maxMessageBytes,
                        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->Got(ec); });
  }

  void Got(beast::error_code ec) {
    if (ec) return;  // closed, timed out, or over the size bound
    if (!ws_.is_message_done()) {
      inMessage_ = true;
      return Read();
    }
    inMessage_ = false;
    EndDeadline();
    if (!ws_.got_text()) {
      buffer_.consume(buffer_.size());
      return Read();
    }
    std::string request = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (const char* refusal = Admit()) {
      Queue(RefusedReply(request, "rate", refusal));
    } else {
      ++inFlight_;
      waiting_.push_back(std::move(request));
      if (!running_) StartNext();
    }
    Read();
  }

  // One connection's requests run one after another, in the order sent (a
  // cancel never overtakes the matchmaking it ends); connections run side by side.
  void StartNext() {
    running_ = true;
    const json request = json::parse(waiting_.front(), nullptr, false);
    waiting_.pop_front();
    // A device sign-in is one job of the store's writer: it goes there from
    // here and its reply comes straight back, with no worker's hand-over
    // on either side (a login's own work is small beside two of them).
    impl_.AsyncStarted();
    const bool taken = impl_.backend.HandleAsync(request, caller_, [self = shared_from_this()](json reply) mutable {
      WebSocketServer::Impl& impl = self->impl_;
      auto executor = self->ws_.get_executor();
      try {
        net::post(executor, [self = std::move(self), reply = std::move(reply)] { self->Answered(reply); });
      } catch (...) {
        // Stop must not wait for it, nor the connection outlive the server.
        self.reset();
        impl.AsyncEnded();
        throw;
      }
      impl.AsyncEnded();
    });
    if (taken) return;
    impl_.AsyncEnded();
    // The others may wait for the store's sync: that wait is the workers', not the network's.
    net::post(impl_.workers, [self = shared_from_this(), request = std::move(request)] {
      json reply = self->impl_.backend.Handle(request, self->caller_);
      net::post(self->ws_.get_executor(), [self, reply = std::move(reply)] { self->Answered(reply); });
    });
  }

  // Why a request is refused before it reaches the backend, or nothing.
  const char* Admit() {
    const auto now = std::chrono::steady_clock::now();
    const double rate = impl_.options.requestsPerSecond;
    tokens_ = std::min(rate * 2, tokens_ + rate * std::chrono::duration<double>(now - refilled_).count());
    refilled_ = now;
    if (tokens_ >= 1 && inFlight_ < impl_.options.maxInFlight) {
      tokens_ -= 1;
      return nullptr;
    }
    if (!warned_) Log::Warning("WebSocketServer: a connection sends more requests than allowed");
    warned_ = true;
    return "TOO_MANY_REQUESTS";
  }

  // On this connection's strand again.
  void Answered(const json& reply) {
    --inFlight_;
    // A sign-in ties this connection to the player its pushed messages are for.
    if (!reply.contains("error") && reply.contains("authToken") && reply.contains("userId") &&
        reply["userId"].is_string()) {
      const std::string player = reply["userId"].get<std::string>();
      if (player != player_) {
        impl_.Unbind(player_, this);
        player_ = player;
        impl_.Bind(shared_from_this(), player_);
      }
    }
    Queue(reply.dump(-1, ' ', false, json::error_handler_t::replace));
    running_ = false;
    if (!waiting_.empty()) StartNext();
  }

  void Write() {
    writing_ = true;
    ws_.text(true);
    ws_.async_write(net::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->Written(ec);
    });
  }

  void Written(beast::error_code ec) {
    if (ec) return;
    queuedBytes_ -= queue_.front().size();
    queue_.pop_front();
    if (queue_.empty())
      writing_ = false;
    else
      Write();
  }

  websocket::stream<Stream> ws_;
  net::steady_timer deadline_;  // of the request coming in
  bool deadlineRunning_ = false;
  std::uint64_t deadlineGeneration_ = 0;
  bool inMessage_ = false;  // part of a message came, not yet its end
  WebSocketServer::Impl& impl_;
  std::string address_;
  std::deque<std::string> waiting_;  // admitted, not yet started
  bool running_ = false;             // one of its requests is with the backend
  std::string player_;
  CallerContext caller_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;
  double tokens_;
  std::chrono::steady_clock::time_point refilled_;
  bool warned_ = false;
  std::size_t inFlight_ = 0;
};

void WebSocketServer::Impl::Accept() {
  acceptor->async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec != net::error::operation_aborted) Accept();
      return;
    }
    boost::system::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    const std::string address = remote.address().to_string();
    bool admitted = false;
    {
      std::lock_guard lock(mutex);
      if (connections < options.maxConnections && perAddress[address] < options.maxConnectionsPerAddress) {
        ++connections;
        ++perAddress[address];
        admitted = true;
      }
    }
    if (admitted)
      std::make_shared<WsSession>(std::move(socket), *this, address)->Run();
    else
      socket.close(ignored);
    Accept();
  });
}

void WebSocketServer::Impl::Bind(const std::shared_ptr<WsSession>& session, const std::string& player) {
  std::lock_guard lock(mutex);
  byPlayer.emplace(player, session);
}

void WebSocketServer::Impl::Unbind(const std::string& player, const WsSession* session) {
  if (player.empty()) return;
  std::lock_guard lock(mutex);
  auto [from, to] = byPlayer.equal_range(player);
  for (auto it = from; it != to;) {
    auto s = it->second.lock();
    it = !s || s.get() == session ? byPlayer.erase(it) : std::next(it);
  }
}

void WebSocketServer::Impl::AsyncStarted() { asyncPending.fetch_add(1, std::memory_order_relaxed); }

void WebSocketServer::Impl::AsyncEnded() { asyncPending.fetch_sub(1, std::memory_order_release); }

// Only at Stop, and the writer answers every job: a short wait.
void WebSocketServer::Impl::WaitForAsync() {
  while (asyncPending.load(std::memory_order_acquire) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WebSocketServer::Impl::Release(const std::string& address) {
  std::lock_guard lock(mutex);
  --connections;
  if (--perAddress[address] == 0) perAddress.erase(address);
}

WebSocketServer::WebSocketServer(BackendService& backend, WebSocketServerOptions options)
    : impl_(std::make_unique<Impl>(backend, std::move(options))) {}

WebSocketServer::~WebSocketServer() { Stop(); }

bool WebSocketServer::Start() {
  boost::system::error_code ec;
  const auto address = net::ip::make_address(impl_->options.address, ec);
  if (ec) {
    Log::Error("WebSocketServer: \"" + impl_->options.address + "\" is no address to listen on");
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->options.port));
  impl_->acceptor.emplace(impl_->ioc);
  impl_->acceptor->open(endpoint.protocol(), ec);
  if (!ec) impl_->acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(endpoint, ec);
  if (!ec) impl_->acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    Log::Error("WebSocketServer: cannot listen on " + impl_->options.address + ":" +
               std::to_string(impl_->options.port) + ": " + ec.message());
    impl_->acceptor.reset();
    return false;
  }
  impl_->port = impl_->acceptor->local_endpoint().port();
  impl_->Accept();
  for (int i = 0; i < std::max(1, impl_->options.threads); ++i) impl_->threads.emplace_back([this] { impl_->ioc.run(); });
  return true;
}

int WebSocketServer::Port() const { return impl_->port; }

void WebSocketServer::Stop() {
  if (impl_->acceptor) {
    net::post(impl_->ioc, [this] {
      boost::system::error_code ignored;
      impl_->acceptor->close(ignored);
    });
  }
  impl_->ioc.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
  // Replies still coming from the writer go to the stopped network and are dropped with it.
  impl_->WaitForAsync();
  impl_->workers.join();
}

std::size_t WebSocketServer::Connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

void WebSocketServer::Push(const std::string& playerId, const json& message) {
  const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
  std::vector<std::shared_ptr<WsSession>> targets;
  {
    std::lock_guard lock(impl_->mutex);
    auto [from, to] = impl_->byPlayer.equal_range(playerId);
    for (auto it = from; it != to; ++it)
      if (auto s = it->second.lock()) targets.push_back(std::move(s));
  }
  for (auto& s : targets) net::post(s->Executor(), [s, text] { s->Queue(text); });
}

}  // namespace server
