/*
 * Exercises the field set on its own and then the encoders against Decode. EveryType supplies one
 * field of each type, which goes through typed reads, a client packet round trip and the cutting
 * test. The refusal tests feed Decode every proper prefix of a good message, the same message with
 * a byte added, and hand-written malformed bytes.
 */
#include "wire/rt_wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace wire {
namespace {

// Number 200 shows that numbers need not run on, and the NaN makes the round trip depend on Fields
// comparing floats by their bits.
Fields EveryType() {
  Fields f;
  f.SetInt(1, -7);
  f.SetLong(2, -1234567890123LL);
  f.SetFloat(3, 2.5f);
  f.SetVector3(4, 1, -2, 3);
  f.SetVector4(200, 0.5f, 0, 0, std::numeric_limits<float>::quiet_NaN());
  return f;
}

TEST(RtFields, TypedReadsGiveNothingForAnAbsentFieldOrAnotherType) {
  const Fields f = EveryType();
  EXPECT_EQ(f.GetInt(1), -7);
  EXPECT_EQ(f.GetLong(2), -1234567890123LL);
  EXPECT_EQ(f.GetFloat(3), 2.5f);
  EXPECT_EQ(f.GetVector3(4), (std::array<float, 3>{1, -2, 3}));
  EXPECT_TRUE(std::isnan((*f.GetVector4(200))[3]));
  EXPECT_FALSE(f.GetInt(2));    // a long is no int
  EXPECT_FALSE(f.GetLong(1));   // nor the other way round
  EXPECT_FALSE(f.GetFloat(4));
  EXPECT_FALSE(f.GetInt(5));
  EXPECT_EQ(f.Count(), 5u);
}

TEST(RtFields, ASecondValueForANumberReplacesTheFirstAndBadNumbersAreRefused) {
  Fields f;
  EXPECT_TRUE(f.SetInt(3, 1));
  EXPECT_TRUE(f.SetFloat(3, 9.0f));
  EXPECT_EQ(f.Count(), 1u);
  EXPECT_EQ(f.GetFloat(3), 9.0f);
  EXPECT_FALSE(f.SetInt(0, 1));
  EXPECT_FALSE(f.SetInt(256, 1));
  // Field 3 is already there, so it is replaced as n passes it; the set is full at n = 64, and 65
  // to 69 are refused.
  for (int n = 1; n <= static_cast<int>(Fields::kMaxCount) + 5; ++n) f.SetInt(n, n);
  EXPECT_EQ(f.Count(), Fields::kMaxCount);
}

TEST(RtWire, EveryMessageKindReadsBackAsWritten) {
  Message m;
  // m is reused for every kind, so each check reads only members that the decoded kind fills.
  ASSERT_TRUE(Decode(EncodeJoin("token-1"), m));
  EXPECT_EQ(m.kind, MessageKind::Join);
  EXPECT_EQ(m.text, "token-1");

  const int peers[] = {1, 3};
  ASSERT_TRUE(Decode(EncodeAccept(3, peers), m));
  EXPECT_EQ(m.kind, MessageKind::Accept);
  EXPECT_EQ(m.peer, 3);
  EXPECT_EQ(m.peers, (std::vector<int>{1, 3}));

  ASSERT_TRUE(Decode(EncodeRefused("UNKNOWN_TOKEN"), m));
  EXPECT_EQ(m.kind, MessageKind::Refused);
  EXPECT_EQ(m.text, "UNKNOWN_TOKEN");

  ASSERT_TRUE(Decode(EncodePeerEvent(MessageKind::PeerDisconnected, 2), m));
  EXPECT_EQ(m.kind, MessageKind::PeerDisconnected);
  EXPECT_EQ(m.peer, 2);

  Bytes out;
  const int targets[] = {2, 4};
  EncodeClientPacket(101, targets, EveryType(), out);
  ASSERT_TRUE(Decode(out, m));
  EXPECT_EQ(m.kind, MessageKind::ClientPacket);
  EXPECT_EQ(m.packet.opCode, 101);
  EXPECT_EQ(m.packet.sender, 0);
  EXPECT_EQ(m.peers, (std::vector<int>{2, 4}));
  EXPECT_EQ(m.packet.fields, EveryType());

  Packet p{300, 0, {}};
  p.fields.SetLong(1, 1700000000123LL);
  EncodeRelayPacket(p, out);
  ASSERT_TRUE(Decode(out, m));
  EXPECT_EQ(m.kind, MessageKind::RelayPacket);
  EXPECT_EQ(m.packet.fields.GetLong(1), 1700000000123LL);
}

TEST(RtWire, ACutMessageOrOneWithBytesLeftOverIsRefused) {
  Bytes whole;
  const int targets[] = {1};
  EncodeClientPacket(600, targets, EveryType(), whole);
  Message m;
  // Runs from 0 to one byte short of the whole. Counts are written ahead of their items, so a cut
  // never looks like a shorter valid message.
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(Decode(std::span(whole.data(), n), m)) << "cut at " << n;
  Bytes longer = whole;
  longer.push_back(0);
  EXPECT_FALSE(Decode(longer, m));
}

TEST(RtWire, MalformedPartsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Raw bytes, since Fields refuses number 0 and PutPeers cuts the targets at 8, for example, so
  // the encoders could not yield such rows.
  const Case cases[] = {
      {"unknown kind", {99}},
      // ClientPacket op 100, no targets, one field of type 9
      {"unknown field type", {6, 100, 0, 0, 0, 0, 1, 1, 9, 0, 0, 0, 0}},
      {"field number 0", {6, 100, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}},
      {"a field number twice", {6, 100, 0, 0, 0, 0, 2, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
      {"too many fields", {6, 100, 0, 0, 0, 0, 65}},
      {"too many targets", {6, 100, 0, 0, 0, 9}},
      {"a token longer than its bound", {1, 0x01, 0x01}},
  };
  Message m;
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes, m)) << c.what;
  // One byte over the cap, so Decode returns before it looks at the kind.
  Bytes huge(kMaxMessageBytes + 1, 0);
  huge[0] = static_cast<std::uint8_t>(MessageKind::Join);
  EXPECT_FALSE(Decode(huge, m));
}

}  // namespace
}  // namespace wire
