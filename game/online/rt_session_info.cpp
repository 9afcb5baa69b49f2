/*
 * Turns the backend's match-found JSON into a session record, judging each field on its own. Only
 * a non-object message or a bad port rejects the whole; a bad participant is dropped, and a
 * missing text field becomes an empty string. Participants keep the order in which the message
 * lists them, since nothing here sorts them.
 */
#include "game/online/rt_session_info.h"

#include <limits>

#include "engine/app/log.h"
#include "wire/rt_wire.h"

namespace Net {

namespace {

using platform::BackendData;

std::string Text(const BackendData& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Takes JSON integers only: 5.0 is a float and gives nothing, unlike ScriptData::WholeNumber,
// which accepts it.
std::optional<std::int64_t> Whole(const BackendData& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647 with a 32-bit int.
int ClampInt(std::int64_t v) {
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

}  // namespace

RTSessionInfo::RTPlayer::RTPlayer(std::string displayName, std::string id, int peerId, int elo,
                                  std::optional<std::vector<int>> matches, std::string countryCode)
    : _displayName(std::move(displayName)),
      _id(std::move(id)),
      _peerId(peerId),
      _elo(elo),
      _lastMatches(std::move(matches)),
      _countryCode(std::move(countryCode)) {}

std::optional<RTSessionInfo> RTSessionInfo::FromMessage(const BackendData& message) {
  if (!message.is_object()) return std::nullopt;
  const auto port = Whole(message, "port");
  if (!port || *port < 0 || *port > 65535) {
    engine::Log::Error("RTSessionInfo: the match-found message has no valid port; it is ignored");
    return std::nullopt;
  }
  RTSessionInfo info;
  info._portID = static_cast<int>(*port);
  info._hostURL = Text(message, "host");
  info._acccessToken = Text(message, "accessToken");
  info._matchID = Text(message, "matchId");
  auto participants = message.find("participants");
  // Without a participant list the session is still returned, with no players.
  if (participants == message.end() || !participants->is_array()) return info;
  for (const BackendData& p : *participants) {
    if (!p.is_object()) continue;
    const auto peer = Whole(p, "peerId");
    if (!peer || *peer < 1 || *peer > wire::kMaxPeer) {
      engine::Log::Error("RTSessionInfo: a participant without a valid peer id is left out");
      continue;
    }
    const std::string name = Text(p, "displayName"), id = Text(p, "id");
    const int peerId = static_cast<int>(*peer);
    auto data = p.find("scriptData");
    // A whole ELO decides whether the participant's data is used at all: without it, LOCATION and
    // LAST_MATCHES are skipped even when present, and the player gets elo 0, no matches and
    // country "B".
    const auto elo = data != p.end() && data->is_object() ? Whole(*data, "ELO") : std::nullopt;
    if (!elo) {
      info._playerList.emplace_back(name, id, peerId, 0, std::nullopt, "B");
      continue;
    }
    std::string country = "B";
    auto location = data->find("LOCATION");
    if (location != data->end() && location->is_object()) {
      // The replace handler keeps dump from throwing on text that is not valid UTF-8.
      engine::Log::PrivateInfo("RTSessionInfo: LOCATION " + location->dump(-1, ' ', false, BackendData::error_handler_t::replace));
      if (auto c = location->find("country"); c != location->end() && c->is_string()) country = c->get<std::string>();
      engine::Log::PrivateInfo("RTSessionInfo: country " + country);
    }
    std::optional<std::vector<int>> matches;
    if (auto last = data->find("LAST_MATCHES"); last != data->end() && last->is_array()) {
      // An empty list still counts as present: [] gives an empty vector, an absent list gives
      // nullopt. Items that are not integers are skipped, so [1, "x", 3] gives {1, 3}.
      matches.emplace();
      for (const BackendData& place : *last)
        if (place.is_number_integer()) matches->push_back(ClampInt(place.get<std::int64_t>()));
    }
    info._playerList.emplace_back(name, id, peerId, ClampInt(*elo), std::move(matches), std::move(country));
  }
  return info;
}

}  // namespace Net
