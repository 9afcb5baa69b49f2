/*
 * The tests set MainGame's gamesparksManager field and the backend clock through scopes that nest,
 * move and end, then read the globals directly to see what came back. They count on both being
 * empty at the start.
 */
#include "game/foundation/service_fields.h"

#include <gtest/gtest.h>

#include <utility>

#include "game/foundation/backend_clock.h"
#include "game/foundation/main_game.h"
#include "game/foundation/testing/foundation_test_support.h"

namespace {

using Comp::MainGame;
using Comp::ServiceFields;
using FoundationTesting::ClockOnlyBackend;

TEST(ServiceFields, EachFieldGetsBackWhatItHeldBeforeTheScopeTheLastSetFirst) {
  ClockOnlyBackend outerClient, innerClient;
  ServiceFields outer;
  outer.Set(MainGame::gamesparksManager, &outerClient);
  {
    ServiceFields inner;
    inner.Set(MainGame::gamesparksManager, &innerClient).Set(MainGame::sceneLoader, nullptr);
    // Only the first Set recorded a value, &outerClient, so the null set here is not what comes
    // back.
    inner.Set(MainGame::gamesparksManager, nullptr);  // set again: still the outer's at the end
    EXPECT_EQ(MainGame::gamesparksManager, nullptr);
  }
  EXPECT_EQ(MainGame::gamesparksManager, &outerClient);
  outer.Restore();
  EXPECT_EQ(MainGame::gamesparksManager, nullptr);
  outer.Restore();  // empty now
  EXPECT_EQ(MainGame::gamesparksManager, nullptr);
}

TEST(ServiceFields, AMovedFromScopePutsNothingBack) {
  ClockOnlyBackend client;
  ServiceFields assigned;
  {
    ServiceFields moved;
    moved.Set(MainGame::gamesparksManager, &client);
    ServiceFields constructed(std::move(moved));
    // Its undo steps now belong to constructed, so the field keeps the client.
    moved.Restore();
    EXPECT_EQ(MainGame::gamesparksManager, &client);
    // The steps move on again, to a scope that outlives this block; the end of constructed
    // therefore restores nothing.
    assigned = std::move(constructed);
  }
  EXPECT_EQ(MainGame::gamesparksManager, &client);
  assigned.Restore();
  EXPECT_EQ(MainGame::gamesparksManager, nullptr);
}

TEST(ServiceFields, TheBackendClockIsHandedOverAndTakenBack) {
  ClockOnlyBackend clock;
  // A time unlike the default, so the check below proves that this clock is being read.
  clock.now = *Zelvo::DateTime::FromParts(2024, 3, 1, 10, 0, 0, 0, Zelvo::DateTimeKind::Utc);
  {
    ServiceFields services;
    services.BackendClock(&clock);
    EXPECT_EQ(Data::BackendTimeNow(), clock.now);
  }
  // With no clock set, the time read is tick 0 in UTC.
  EXPECT_EQ(Data::BackendTimeNow(), Zelvo::DateTime(0, Zelvo::DateTimeKind::Utc));
}

}  // namespace
