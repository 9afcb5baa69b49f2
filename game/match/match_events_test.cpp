#include "game/match/match_events.h"

#include <gtest/gtest.h>

#include "framework/core/string_helper.h"
#include "game/foundation/used_events.h"
#include "game/online/online_events.h"

namespace {

// Here every area's declarations are in sight: every listed name has one,
// whose text is the field's name and whose key is the bus's hash of it.
#define GLORP_CHECK_FIELD(name, ...) \
  static_assert(decltype(UsedEvents::name)::text == #name);
GLORP_USED_EVENTS(GLORP_CHECK_FIELD, GLORP_CHECK_FIELD, GLORP_CHECK_FIELD, GLORP_CHECK_FIELD)
#undef GLORP_CHECK_FIELD

TEST(MatchEventsTest, EveryFieldsKeyIsTheHashOfItsText) {
#define GLORP_CHECK_KEY(name, ...) \
  EXPECT_EQ(decltype(UsedEvents::name)::key, Zelvo::StringHelper::Hash(#name)) << #name;
  GLORP_USED_EVENTS(GLORP_CHECK_KEY, GLORP_CHECK_KEY, GLORP_CHECK_KEY, GLORP_CHECK_KEY)
#undef GLORP_CHECK_KEY
}

TEST(MatchEventsTest, FieldsDeclaredAboveTheFoundationReadBackTheirOwnNames) {
  EXPECT_EQ(UsedEvents::OnNetLogginError, "OnNetLogginError");
  EXPECT_EQ(UsedEvents::SendIngameSkillMessage, "SendIngameSkillMessage");
  EXPECT_EQ(UsedEvents::GetDogShelterData, "GetDogShelterData");
}

}  // namespace
