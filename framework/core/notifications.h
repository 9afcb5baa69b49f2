#pragma once
// The event bus: a channel is an event name plus a payload signature.
// Notifications<> carries no payload, Notifications<T> one value, and so on;
// each signature has its own table, so they never hear each other.
//
// A name is keyed by its text hash. An event declared with its payload
// (BusEvent, bus_event.h, as every UsedEvents field is) carries its key, and
// the bus keeps a slot per name and signature that remembers the channel once
// found, so such a raise neither hashes nor looks anything up. The bus takes
// a declared event only with the payload it was declared with: any other
// signature does not compile. A name given as text is hashed and looked up,
// and reaches the same channel; that is for names known only at run time.
//
// Raising takes no lock and allocates nothing: it reads the channel's
// current listener list, which is never changed in place. Adding and
// removing build a new list under the table's lock, so a change during a
// raise takes effect on the next raise. Replaced lists are freed once no
// raise can still be reading them (RaiseScope). A channel, once made, stays
// for the life of the process, empty when its last listener goes.
//
// The bus does not own its subscribers. A listener whose target object has
// been destroyed, before a raise or during it, is never called: it is
// dropped, with a warning naming the event, when a raise finds it dead.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/objects/connection.h"
#include "engine/app/log.h"
#include "framework/core/callback.h"
#include "framework/core/bus_event.h"
#include "framework/core/raise_scope.h"
#include "framework/core/text_hash.h"

namespace Zelvo {

namespace bus_detail {
// Listeners of every name and signature, for the tests' check that each
// test removes what it added.
inline std::atomic<std::ptrdiff_t> listenerTotal{0};
}  // namespace bus_detail

// Handlers subscribed on the whole bus, every signature counted.
inline std::size_t BusListenerTotal() {
  return static_cast<std::size_t>(bus_detail::listenerTotal.load(std::memory_order_relaxed));
}

template <class... Args>
class Notifications {
 public:
  using Handler = Callback<Args...>;

  // A declared event's overloads take it only with its own payload; the
  // deleted ones catch every other use of a compile-time name, which would
  // otherwise slip through its conversion to text onto another channel.

  static void AddListener(std::string_view eventType, const Handler& handler) {
    Add(TextHash(eventType), handler);
  }
  template <class Event>
    requires Carries<Event, Args...>
  static void AddListener(const Event&, const Handler& handler) {
    Slot<Event::key>.store(Add(Event::key, handler), std::memory_order_release);
  }
  template <class Event>
    requires NotDeclaredWith<Event, Args...>
  static void AddListener(const Event&, const auto&) = delete;  // not the payload the event is declared with

  // Removes the most recently added equal handler.
  static void RemoveListener(std::string_view eventType, const Handler& handler) {
    Remove(TextHash(eventType), handler);
  }
  template <class Event>
    requires Carries<Event, Args...>
  static void RemoveListener(const Event&, const Handler& handler) {
    Remove(Event::key, handler);
  }
  template <class Event>
    requires NotDeclaredWith<Event, Args...>
  static void RemoveListener(const Event&, const auto&) = delete;  // not the payload the event is declared with

  // Adds the handler until the returned connection is dropped; a component
  // keeps it with Keep, so its subscription goes when it is destroyed.
  [[nodiscard]] static engine::Connection Connect(std::string_view eventType, const Handler& handler) {
    AddListener(eventType, handler);
    return engine::Connection([name = std::string(eventType), handler] { RemoveListener(name, handler); });
  }
  template <class Event>
    requires Carries<Event, Args...>
  [[nodiscard]] static engine::Connection Connect(const Event& event, const Handler& handler) {
    AddListener(event, handler);
    return engine::Connection([event, handler] { RemoveListener(event, handler); });
  }
  template <class Event>
    requires NotDeclaredWith<Event, Args...>
  static engine::Connection Connect(const Event&, const auto&) = delete;  // not the payload the event is declared with

  static void RemoveAllListeners(std::string_view eventType) {
    Change(TextHash(eventType), [](std::vector<Handler>& list) {
      list.clear();
      return true;
    });
  }
  template <class Event>
    requires Carries<Event, Args...>
  static void RemoveAllListeners(const Event&) {
    RemoveAllListeners(Event::text);
  }
  template <class Event>
    requires NotDeclaredWith<Event, Args...>
  static void RemoveAllListeners(const Event&) = delete;  // not the payload the event is declared with

  static void Clear()
    requires(sizeof...(Args) == 1)
  {
    State& s = TheState();
    std::vector<const List*> old;
    {
      std::lock_guard lock(s.mutex);
      for (auto& [key, channel] : s.channels)
        if (const List* list = channel->list.exchange(nullptr, std::memory_order_acq_rel)) {
          bus_detail::listenerTotal.fetch_sub(static_cast<std::ptrdiff_t>(list->handlers.size()),
                                              std::memory_order_relaxed);
          old.push_back(list);
        }
    }
    for (const List* list : old) RetireAfterRaises(list);
  }

  // Calls every handler of the channel, in subscription order. A handler
  // that throws ends the raise; the exception reaches the caller.
  static void Invoke(std::string_view eventType, const Args&... args) {
    const std::uint64_t key = TextHash(eventType);
    RaiseScope scope;
    if (const Channel* channel = Find(key)) Raise(*channel, eventType, args...);
  }
  template <class Event>
    requires Carries<Event, Args...>
  static void Invoke(const Event&, const Args&... args) {
    RaiseScope scope;
    const Channel* channel = Slot<Event::key>.load(std::memory_order_acquire);
    if (!channel) [[unlikely]] {  // not seen from here yet: made by a text name, or by nobody
      channel = Find(Event::key);
      if (!channel) return;
      Slot<Event::key>.store(channel, std::memory_order_release);
    }
    Raise(*channel, Event::text, args...);
  }
  template <class Event>
    requires NotDeclaredWith<Event, Args...>
  static void Invoke(const Event&, const auto&...) = delete;  // not the payload the event is declared with

  // Handlers currently subscribed to a name (for diagnostics and tests).
  static std::size_t ListenerCount(std::string_view eventType) {
    RaiseScope scope;
    const Channel* channel = Find(TextHash(eventType));
    const List* list = channel ? channel->list.load(std::memory_order_acquire) : nullptr;
    return list ? list->handlers.size() : 0;
  }
  template <class Event>
    requires Carries<Event, Args...>
  static std::size_t ListenerCount(const Event&) {
    return ListenerCount(Event::text);
  }
  template <class Event>
    requires NotDeclaredWith<Event, Args...>
  static std::size_t ListenerCount(const Event&) = delete;  // not the payload the event is declared with

 private:
  struct List {
    std::vector<Handler> handlers;  // never empty, never changed once published
  };

  struct Channel {
    explicit Channel(std::uint64_t k) : key(k) {}
    const std::uint64_t key;
    std::atomic<const List*> list{nullptr};  // nullptr: nobody listens
  };

  // An immutable index of the channels: keys are already hashes, so the
  // low bits pick the slot and no division is needed.
  struct Index {
    struct Entry {
      std::uint64_t key = 0;
      const Channel* channel = nullptr;
    };
    std::vector<Entry> entries;
    std::size_t mask = 0;

    explicit Index(const std::unordered_map<std::uint64_t, std::unique_ptr<Channel>>& channels) {
      std::size_t capacity = 8;
      while (capacity < channels.size() * 2) capacity *= 2;
      mask = capacity - 1;
      entries.resize(capacity);
      for (const auto& [key, channel] : channels) {
        std::size_t i = key & mask;
        while (entries[i].channel) i = (i + 1) & mask;
        entries[i] = {key, channel.get()};
      }
    }
    const Channel* Find(std::uint64_t key) const {
      for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        const Entry& e = entries[i];
        if (!e.channel) return nullptr;
        if (e.key == key) return e.channel;
      }
    }
  };

  struct State {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::unique_ptr<Channel>> channels;  // guarded by mutex
    std::atomic<const Index*> index{new Index(channels)};
  };

  // The channel of one compile-time key in this signature, once found.
  template <std::uint64_t Key>
  static inline constinit std::atomic<const Channel*> Slot{nullptr};

  static State& TheState() {
    static State* s = new State();  // lives to process exit: raises may run during exit
    return *s;
  }

  // Call inside a RaiseScope.
  static const Channel* Find(std::uint64_t key) {
    return TheState().index.load(std::memory_order_acquire)->Find(key);
  }

  static void Raise(const Channel& channel, std::string_view name, const Args&... args) {
    const List* list = channel.list.load(std::memory_order_acquire);
    if (!list) return;
    bool sawDead = false;
    for (const Handler& h : list->handlers) {
      if (!h.IsTargetAlive()) [[unlikely]] {
        sawDead = true;
        continue;
      }
      h(args...);
    }
    if (sawDead) [[unlikely]]
      DropDead(channel, name);
  }

  static const Channel* Add(std::uint64_t key, const Handler& handler) {
    return Change(
        key,
        [&](std::vector<Handler>& list) {
          list.push_back(handler);
          return true;
        },
        true);
  }

  static void Remove(std::uint64_t key, const Handler& handler) {
    Change(key, [&](std::vector<Handler>& list) {
      for (auto h = list.rbegin(); h != list.rend(); ++h) {
        if (*h == handler) {
          list.erase(std::next(h).base());
          return true;
        }
      }
      return false;
    });
  }

  // Replaces the channel's list by an edited copy, under the table's lock.
  // `edit` returns whether it changed anything. The replaced list (and
  // index) are retired after the lock is released: freeing a handler may
  // run code that uses the bus.
  template <class Edit>
  static const Channel* Change(std::uint64_t key, Edit&& edit, bool create = false) {
    State& s = TheState();
    const List* oldList = nullptr;
    const Index* oldIndex = nullptr;
    Channel* channel = nullptr;
    {
      std::lock_guard lock(s.mutex);
      auto it = s.channels.find(key);
      if (it != s.channels.end()) {
        channel = it->second.get();
      } else if (create) {
        channel = s.channels.emplace(key, std::make_unique<Channel>(key)).first->second.get();
        oldIndex = s.index.exchange(new Index(s.channels), std::memory_order_acq_rel);
      } else {
        return nullptr;
      }
      const List* current = channel->list.load(std::memory_order_relaxed);
      std::vector<Handler> next = current ? current->handlers : std::vector<Handler>();
      if (edit(next)) {
        const std::size_t before = current ? current->handlers.size() : 0;
        bus_detail::listenerTotal.fetch_add(
            static_cast<std::ptrdiff_t>(next.size()) - static_cast<std::ptrdiff_t>(before), std::memory_order_relaxed);
        channel->list.store(next.empty() ? nullptr : new List{std::move(next)}, std::memory_order_release);
        oldList = current;
      }
    }
    if (oldIndex) RetireAfterRaises(oldIndex);
    if (oldList) RetireAfterRaises(oldList);
    return channel;
  }

  static void DropDead(const Channel& channel, std::string_view name) {
    std::size_t dropped = 0;
    Change(channel.key, [&](std::vector<Handler>& list) {
      dropped = std::erase_if(list, [](const Handler& h) { return !h.IsTargetAlive(); });
      return dropped > 0;
    });
    if (dropped > 0)
      engine::Log::Warning("Notifications: dropped " + std::to_string(dropped) + " listener(s) of \"" +
                           std::string(name) + "\" whose target was destroyed");
  }
};

namespace bus_detail {

template <class Form>
struct FormBus;
template <class... Args>
struct FormBus<Payload<Args...>> {
  using Bus = Notifications<Args...>;
  using Handler = Callback<Args...>;
  template <class F>
  static constexpr bool kTakes = std::is_invocable_v<F&, const Args&...>;
  template <class... Given>
  static constexpr bool kRaisableWith = [] {
    if constexpr (sizeof...(Given) != sizeof...(Args)) return false;
    else return (std::is_convertible_v<const Given&, Args> && ...);
  }();
};

// The forms a raise's values fit: those with as many values, each converting.
template <class... Given>
struct RaisedWith {
  template <class Form>
  static constexpr bool kFits = FormBus<Form>::template kRaisableWith<Given...>;
};
// The forms a handler fits: the stated one, or else every one it can take.
template <class F, class... Stated>
struct HeardBy {
  template <class Form>
  static constexpr bool kFits = sizeof...(Stated) > 0 ? std::is_same_v<Form, Payload<Stated...>>
                                                      : FormBus<Form>::template kTakes<F>;
};

// The one form of an event's forms that fits, if exactly one does.
template <class Fit, class Forms>
struct OnlyFit;
template <class Fit, class... Forms>
struct OnlyFit<Fit, Payload<Forms...>> {
  static constexpr std::size_t count = ((Fit::template kFits<Forms> ? 1 : 0) + ...);
  template <class... Rest>
  struct First {
    using type = void;
  };
  template <class Head, class... Rest>
  struct First<Head, Rest...> {
    using type = std::conditional_t<Fit::template kFits<Head>, Head, typename First<Rest...>::type>;
  };
  using type = typename First<Forms...>::type;
};

template <class Event, class Fit>
concept OneFormFits = CompileTimeName<Event> && requires {
  typename Event::Forms;
  requires OnlyFit<Fit, typename Event::Forms>::count == 1;
};

template <class Event, class Fit>
using FitBus = FormBus<typename OnlyFit<Fit, typename Event::Forms>::type>;

}  // namespace bus_detail

// Raises a declared event; its payload comes from the declaration (for a
// name with several forms, the one form the values convert to).
template <class Event, class... Given>
  requires bus_detail::OneFormFits<Event, bus_detail::RaisedWith<Given...>>
void Raise(const Event& event, const Given&... args) {
  bus_detail::FitBus<Event, bus_detail::RaisedWith<Given...>>::Bus::Invoke(event, args...);
}

// Listens to a declared event until the connection is dropped; the payload
// comes from the declaration (for a name with several forms, from what the
// handler takes).
template <class Event, class F>
  requires bus_detail::OneFormFits<Event, bus_detail::HeardBy<std::decay_t<F>>>
[[nodiscard]] engine::Connection Connect(const Event& event, F&& handler) {
  using Form = bus_detail::FitBus<Event, bus_detail::HeardBy<std::decay_t<F>>>;
  return Form::Bus::Connect(event, typename Form::Handler(std::forward<F>(handler)));
}

// Bus subscriptions that all end when the set goes: for a run or a demo that
// listens to many events for its own lifetime.
class Subscriptions {
 public:
  // By text, for a name known only at run time.
  template <class... Args, class F>
  void On(std::string_view eventType, F handler) {
    connections_.push_back(Notifications<Args...>::Connect(eventType, Callback<Args...>(std::move(handler))));
  }
  // A declared event; stated payload types must be the declaration's.
  template <class... Stated, class Event, class F>
    requires bus_detail::OneFormFits<Event, bus_detail::HeardBy<F, Stated...>>
  void On(const Event& event, F handler) {
    using Form = bus_detail::FitBus<Event, bus_detail::HeardBy<F, Stated...>>;
    connections_.push_back(Form::Bus::Connect(event, typename Form::Handler(std::move(handler))));
  }
  template <class... Stated, class Event, class F>
    requires(CompileTimeName<Event> && !bus_detail::OneFormFits<Event, bus_detail::HeardBy<F, Stated...>>)
  void On(const Event&, F) = delete;  // not a payload the event is declared with

 private:
  std::vector<engine::Connection> connections_;
};

}  // namespace Zelvo
