/*
 * Plays one match through the backend client, with no game scene behind it. Notification handlers
 * carry it forward: the sign-in reply starts matchmaking, a ready session sends this player's
 * ready, and clock packets trigger the counts. They share local flags and maps with the frame
 * loop, which steps the world, sends poses, and ends on success, failure, the stop flag or the
 * timeout. The handlers are subscribed before the sign-in is sent, so no early notification is
 * missed.
 */
#include "game/online/demo/match_demo.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"
#include "game/online/online_events.h"
#include "game/online/game_services.h"

namespace Net {

namespace {

// Sending poses on every third frame and the 33333 microsecond pacing in the loop both rest on
// this length; change them together.
constexpr float kFrame = 1.0f / 30.0f;

template <class T>
std::string Join(const std::vector<T>& values, const char* separator = " ") {
  std::string s;
  // The separator goes before each value but the first: 1, 2, 3 gives "1 2 3", and an empty list
  // gives an empty string.
  for (std::size_t i = 0; i < values.size(); ++i) s += (i ? separator : "") + std::to_string(values[i]);
  return s;
}

}  // namespace

int RunMatchDemo(const MatchDemoOptions& options, std::ostream& out) {
  GameServices::Options online;
  online.server = options.server;
  online.matchmaking.rivalsAfterSeconds = 1;  // nobody else plays in this process
  // Its count goes early on purpose: the relay in this process says so as info.
  online.relay.script.earlyCountsExpected = options.countsAfterClocks > 0;
  online.root = "MatchDemo";
  std::optional<GameServices> run = GameServices::Start(std::move(online));
  if (!run) {
    out << "The backend could not start under " << engine::Application::DataPath().string() << std::endl;
    return 1;
  }
  if (options.server)
    out << "Server " << options.server->host << ":" << options.server->port << std::endl;
  else
    out << "Embedded backend" << std::endl;
  // Both pointers lead into the services held by run, so they are used only until run is closed at
  // the end.
  Data::DataManager* data = &run->Record();
  GameSparksManager* manager = &run->Manager();
  const int dog = options.dog >= 0 ? options.dog : data->GameData().SelectedDog;

  bool done = false, failed = false, rosterIn = false;
  int myPeer = 0, clocks = 0;
  std::vector<int> humans;
  std::map<int, int> drivers;     // rival peer -> driving peer
  std::map<int, int> posesSeen;   // dog's peer -> poses heard
  Zelvo::Subscriptions on;
  on.On<>(UsedEvents::OnMatchFound, [&] {
    const auto& info = manager->SessionInfo();
    out << "Match found: " << info.GetMatchID() << ", " << info.GetPlayerCount() << " player(s)" << std::endl;
  });
  on.On<int, std::vector<int>>(UsedEvents::OnNetGameSessionReady, [&](const int& peer, const std::vector<int>& peers) {
    myPeer = peer;
    out << "Session ready: peer " << peer << ", peers " << Join(peers) << std::endl;
    manager->SendPlayerReady(dog, {});
  });
  on.On<int, std::vector<int>, PlayerListInfo>(
      UsedEvents::OnNetStartGame, [&](const int&, const std::vector<int>& peers, const PlayerListInfo& roster) {
        // This list includes the client's own peer, which the forge loop has to skip. Setting
        // rosterIn lets the pose sending begin.
        humans = peers;
        rosterIn = true;
        std::string line;
        for (std::size_t i = 0; i < roster.peerId.size(); ++i)
          line += (i ? " | " : "") + std::to_string(roster.peerId[i]) + " dog " + std::to_string(roster.dogId[i]);
        out << "Roster: " << line << std::endl;
      });
  on.On<std::vector<int>>(UsedEvents::SetRandomPlayersStartPosition,
                          [&](const std::vector<int>& spots) { out << "Start spots: " << Join(spots) << std::endl; });
  on.On<std::vector<int>>(UsedEvents::SetRandomPlayersColors,
                          [&](const std::vector<int>& colours) { out << "Colours: " << Join(colours) << std::endl; });
  on.On<int, int, int>(UsedEvents::OnNetAIPlayerConnected, [&](const int& rival, const int& driver, const int& seed) {
    drivers[rival] = driver;
    out << "Rival " << rival << ": driven by peer " << driver << ", seed " << seed << std::endl;
  });
  on.On<int, int>(UsedEvents::OnNetAIPlayerOwnership, [&](const int& rival, const int& driver) {
    // Overwriting the driver is enough to move the work: the pose loop reads this map each time it
    // sends, so a rival handed to this client gets its poses from then on.
    drivers[rival] = driver;
    out << "Rival " << rival << " now driven by peer " << driver << std::endl;
    if (options.untilHandover && driver == myPeer) done = true;
  });
  on.On<int>(UsedEvents::OnNetPlayerDisconnected, [&](const int& peer) {
    out << "Peer " << peer << " left" << std::endl;
  });
  bool resultsIn = false;
  on.On<int, std::int64_t>(UsedEvents::OnNetClockSync, [&](const int&, const std::int64_t& ms) {
    out << "Clock " << ms << std::endl;
    // The relay takes a count only once the match has ended by its clock:
    // the same count goes with every clock packet until the results come.
    if (options.countsAfterClocks <= 0 || ++clocks < options.countsAfterClocks || resultsIn) return;
    // With countsAfterClocks at 5, the first four packets only raise the counter, and the fifth
    // and later ones each send until the results are in. At 0 or below the check returns before
    // counting.
    GlorpMapData counts;
    counts.team1 = 4, counts.team2 = 3, counts.team3 = 2, counts.team4 = 1, counts.total = 10;
    manager->SendGlorpData(counts, {});
    // The counter keeps rising with each send, so equality holds once and the line is printed a
    // single time.
    if (clocks == options.countsAfterClocks) out << "Sent counts: 4 3 2 1 of 10" << std::endl;
  });
  on.On<int, GlorpMapData>(UsedEvents::OnNetGlobalResults, [&](const int&, const GlorpMapData& r) {
    const int sum = *r.team1 + *r.team2 + *r.team3 + *r.team4;
    out << "Results: " << *r.team1 << " " << *r.team2 << " " << *r.team3 << " " << *r.team4 << " (sum " << sum << ")"
        << std::endl;
    resultsIn = true;
    // With untilHandover the results do not end the run; the loop goes on until a rival is handed
    // over or another exit is reached.
    if (!options.untilHandover) done = true;
  });
  on.On<int, engine::Vector3, engine::Vector4>(UsedEvents::OnNetTransformRotUpdated,
                                                [&](const int& peer, const engine::Vector3&, const engine::Vector4&) {
                                                  // A peer heard for the first time starts from zero,
                                                  // as the map creates its entry.
                                                  ++posesSeen[peer];
                                                });

  manager->DeviceLoginPlayer(GameSparksClient::AuthenticationCallback([&](const platform::AuthenticationResponse& r) {
    if (r.HasErrors()) {
      if (const std::string why = platform::FailureText(r.Errors()); !why.empty())
        out << "Sign-in failed: " << why << std::endl;
      else
        out << "Sign-in refused: " << r.Errors().dump() << std::endl;
      // Matchmaking is not started after an error; the flag ends the loop and the function returns
      // 1.
      failed = true;
      return;
    }
    out << "Signed in as " << platform::SignedInText(r) << std::endl;
    manager->StartMatchmaking(static_cast<int>(data->GameData().EloPoints));
  }));

  // A steady clock keeps the timeout right when the system time is changed during the run.
  const auto started = std::chrono::steady_clock::now();
  auto next = started;
  bool sessionSeen = false;
  for (std::int64_t frame = 0; !done && !failed; ++frame) {
    // Leaving here or by the timeout leaves done false, so both return 1. The stop pointer may be
    // null.
    if (options.stop && *options.stop) break;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (elapsed > options.timeoutSeconds) {
      out << "Timed out" << std::endl;
      break;
    }
    // Each step advances the world by the same amount however long it really took. With the
    // embedded backend nothing sleeps, so game time can run ahead of the real time the timeout
    // measures.
    engine::World::Get().Step(kFrame);
    if (const platform::RTSession* session = manager->Session()) {
      if (session->Ready()) sessionSeen = true;
      // A session that is still connecting is not ready either, so only one that was ready before
      // counts as ended. If the results came in this same frame, done still makes the function
      // return 0.
      if (sessionSeen && !session->Ready()) {
        out << "The relay session ended" << std::endl;
        failed = true;
      }
    }
    // Ten times a second: the pose of every dog this client drives.
    if (rosterIn && frame % 3 == 0) {
      const engine::Quaternion still = engine::Quaternion::Identity();
      // Dogs are numbered from 0 and peers from 1, so peer 2 sends for dog 1. Its x is the peer
      // number, which tells the players' poses apart.
      manager->SendPositionRotation(myPeer - 1, engine::Vector3(static_cast<float>(myPeer), 0, 0), still, {});
      for (const auto& [rival, driver] : drivers)
        if (driver == myPeer) manager->SendPositionRotation(rival - 1, engine::Vector3(), still, {});
      // The position here differs from both sent above, so a forged pose that got through could be
      // recognised.
      if (options.forge)
        for (int other : humans)
          if (other != myPeer) manager->SendPositionRotation(other - 1, engine::Vector3(-1, -1, -1), still, {});
    }
    // Over the network the relay keeps the wall clock: frames keep pace with it.
    if (options.server) {
      // The deadline moves by a fixed amount rather than from the current time, so a slow frame is
      // followed by shorter waits until the loop has caught up.
      next += std::chrono::microseconds(33333);
      std::this_thread::sleep_until(next);
    }
  }

  std::string poses;
  // The map is ordered by peer, so the summary lists dogs in the same order in each process.
  for (const auto& [peer, count] : posesSeen) poses += " dog " + std::to_string(peer) + ": " + std::to_string(count) + ";";
  out << "Poses seen:" << (poses.empty() ? " none" : poses) << std::endl;
  out << "Dropped packets: " << manager->DroppedPackets() << std::endl;

  run->Close();
  return done ? 0 : 1;
}

}  // namespace Net
