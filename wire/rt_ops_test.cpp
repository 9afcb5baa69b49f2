/*
 * Drives the op table's field checks with hand-built packets. Each row pairs an op code and a set
 * of fields with the verdict expected; a loop looks the op up with FindOp and hands its spec and
 * the fields to FirstFault or Matches. FirstFault is also given a range check, so it can judge
 * values, while the rows for Matches turn on which fields there are, their types and the counts. A
 * last test covers a code the table does not hold.
 */
#include "wire/rt_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

namespace wire {

// GoogleTest finds this by argument-dependent lookup when a failed comparison prints a FieldFault,
// so it has to stay in namespace wire and outside the unnamed one. The enums come out as their
// numeric values.
void PrintTo(const FieldFault& f, std::ostream* os) {
  *os << "field " << f.number << " fault " << static_cast<int>(f.fault) << " range " << static_cast<int>(f.range);
}

namespace {

// Bounds of this test's own; the game's client has its own.
bool TestRange(Range range, std::int32_t v) {
  switch (range) {
    // Players count from 0 and peers from 1, so with kMaxPeer at 4 a player is 0 to 3 and a peer 1
    // to 4; the value 4 passes as a peer and fails as a player.
    case Range::Player: return v >= 0 && v < kMaxPeer;
    case Range::Peer: return v >= 1 && v <= kMaxPeer;
    case Range::PeerCount: return v >= 0 && v <= kMaxPeer;
    case Range::BallId: return v > 0;
    // -1 is the one negative value let through, standing for no player.
    case Range::PlayerOrNone: return v >= -1 && v < kMaxPeer;
    default: return v >= 0;
  }
}

Fields Make(const std::function<void(Fields&)>& fill) {
  Fields f;
  fill(f);
  return f;
}

TEST(RtOps, TheFirstFaultIsTheFirstInReadOrder) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    int opCode;
    Fields fields;
    std::optional<FieldFault> fault;
  };
  // Some rows carry more than one fault, such as player 4 with fields 2 and 3 absent; the expected
  // value then fixes which one is reported, here field 1.
  const Case cases[] = {
      {"a whole pose", op::kPositionRotation,
       Make([](Fields& f) { f.SetInt(1, 3), f.SetVector3(2, 1, 2, 3), f.SetVector4(3, 0, 0, 0, 1); }), std::nullopt},
      {"a player out of range before a missing field", op::kPositionRotation, Make([](Fields& f) { f.SetInt(1, 4); }),
       FieldFault{1, Fault::OutOfRange, Range::Player}},
      {"a field of another type is missing", op::kPositionRotation,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetVector4(2, 1, 2, 3, 4), f.SetVector4(3, 0, 0, 0, 1); }),
       FieldFault{2, Fault::Missing, Range::Any}},
      {"a rotation not finite in its last part", op::kPositionRotation,
       Make([&](Fields& f) { f.SetInt(1, 0), f.SetVector3(2, 1, 2, 3), f.SetVector4(3, 0, 0, 0, nan); }),
       FieldFault{3, Fault::NotFinite, Range::Any}},
      {"a float not finite", op::kPeeAmount,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetFloat(2, INFINITY), f.SetInt(3, 0); }),
       FieldFault{2, Fault::NotFinite, Range::Any}},
      {"a range checked after the reads waits for a later missing field", op::kGreenBallBounce,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, 9); }),
       FieldFault{2, Fault::Missing, Range::Any}},
      {"then the ranges in field order", op::kGreenBallBounce, Make([](Fields& f) {
         // Field 2 is now present, so the range fault that the row above held back comes out: ball
         // id 0 fails v > 0 in field 1.
         f.SetInt(1, 0), f.SetVector3(2, 0, 0, 0), f.SetVector3(3, 0, 0, 1), f.SetInt(4, 0), f.SetInt(5, 9);
       }),
       FieldFault{1, Fault::OutOfRange, Range::BallId}},
      {"a count out of range, before any entry", op::kRoster, Make([](Fields& f) { f.SetInt(1, 5); }),
       FieldFault{1, Fault::OutOfRange, Range::PeerCount}},
      {"an entry's fault named by its field in the packet", op::kRoster, Make([](Fields& f) {
         // Entries take three fields each from field 2 on, so the second begins at 2 + 3 = 5,
         // where peer 7 is past 4.
         f.SetInt(1, 2);
         f.SetInt(2, 1), f.SetInt(3, 0), f.SetInt(4, 0);
         f.SetInt(5, 7), f.SetInt(6, 0), f.SetInt(7, 0);
       }),
       FieldFault{5, Fault::OutOfRange, Range::Peer}},
      {"an entry's later range waits for its missing dog", op::kRoster,
       Make([](Fields& f) { f.SetInt(1, 1), f.SetInt(2, 1), f.SetInt(3, -1); }),
       FieldFault{4, Fault::Missing, Range::Any}},
      {"fields past the counted entries are no fault", op::kRoster,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 99); }), std::nullopt},
      {"entries counted by the last of the op's own fields follow it", op::kSkillVictims, Make([](Fields& f) {
         // Field 5 is the count, 2, so the victims are fields 6 and 7; player 9 in field 7 is
         // outside 0 to 3.
         f.SetInt(1, 0), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 2);
         f.SetInt(6, 1), f.SetInt(7, 9);
       }),
       FieldFault{7, Fault::OutOfRange, Range::Player}},
      {"a count of victims past the match's places", op::kSkillVictims,
       Make([](Fields& f) { f.SetInt(1, 0), f.SetInt(2, 3), f.SetInt(3, 1), f.SetInt(4, 0), f.SetInt(5, 5); }),
       FieldFault{5, Fault::OutOfRange, Range::PeerCount}},
  };
  for (const Case& c : cases) {
    const OpSpec* spec = FindOp(c.opCode);
    ASSERT_NE(spec, nullptr) << c.what;
    EXPECT_EQ(FirstFault(*spec, c.fields, TestRange), c.fault) << c.what;
  }
}

TEST(RtOps, FieldsMatchAnOpWhenTheyAreExactlyItsOwnOfTheirTypes) {
  struct Case {
    const char* what;
    int opCode;
    Fields fields;
    bool matches;
  };
  const Case cases[] = {
      {"its fields", op::kGroupTiming, Make([](Fields& f) {
         f.SetInt(1, 1), f.SetFloat(2, 2), f.SetFloat(3, 3), f.SetFloat(4, 4), f.SetFloat(5, 5), f.SetInt(6, 6);
       }),
       true},
      {"a value out of every range still matches", op::kUsesSkill,
       Make([](Fields& f) { f.SetInt(1, -9), f.SetInt(2, 99); }), true},
      {"a field short", op::kRespawnInterval, Make([](Fields& f) { f.SetFloat(1, 2); }), false},
      {"a field of another type", op::kRespawnInterval, Make([](Fields& f) { f.SetFloat(1, 2), f.SetInt(2, 4); }),
       false},
      {"a field more", op::kPlayerReady, Make([](Fields& f) { f.SetInt(1, 2), f.SetInt(2, 0); }), false},
      {"two counted entries", op::kRivals, Make([](Fields& f) {
         f.SetInt(1, 2);
         // Two rivals of four fields each fill 2 to 9; the next row keeps these eight but counts
         // one rival, whose fields would end at 5.
         for (int n = 2; n <= 9; ++n) f.SetInt(n, 1);
       }),
       true},
      {"an entry more than counted", op::kRivals, Make([](Fields& f) {
         f.SetInt(1, 1);
         for (int n = 2; n <= 9; ++n) f.SetInt(n, 1);
       }),
       false},
      {"a negative count", op::kRivals, Make([](Fields& f) { f.SetInt(1, -1); }), false},
      {"victims counted after the op's own fields", op::kSkillVictims, Make([](Fields& f) {
         for (int n = 1; n <= 4; ++n) f.SetInt(n, 1);
         f.SetInt(5, 2), f.SetInt(6, 2), f.SetInt(7, 3);
       }),
       true},
      {"a victim fewer than counted", op::kSkillVictims, Make([](Fields& f) {
         for (int n = 1; n <= 4; ++n) f.SetInt(n, 1);
         f.SetInt(5, 2), f.SetInt(6, 2);
       }),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(*FindOp(c.opCode), c.fields), c.matches) << c.what;
}

TEST(RtOps, ACodeOutsideTheTableIsUnknownAndNamesNoPlayer) {
  EXPECT_EQ(FindOp(999), nullptr);
  // With no spec to consult, the lookups that return plain values still have to answer: Unknown
  // here and false below.
  EXPECT_EQ(ClassOf(999), OpClass::Unknown);
  EXPECT_FALSE(NamesPlayer(999));
}

}  // namespace
}  // namespace wire
