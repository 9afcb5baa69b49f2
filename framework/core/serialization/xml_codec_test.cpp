/*
 * Tests the stored form from end to end through StringHelper::Save and Load, together with the
 * Base64, gzip and XML layers beneath them. Small records defined here pin exact text and single
 * rules, while RecordSample, filled by RichRecord, covers many value types and their limits at
 * once. Tests that expect a fixed offset in local dates run in the XmlCodecZone fixture, which
 * sets the clock. Broken inputs are gathered in one parameterised suite, and each of them must end
 * in a SerializationError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/time/time.h"
#include "framework/core/serialization/base64.h"
#include "framework/core/serialization/gzip.h"
#include "framework/core/string_helper.h"
#include "framework/core/testing/sample_records.h"

namespace Zelvo {
namespace {

using Samples::CardSample;
using Samples::DogSample;
using Samples::RecordSample;

// A record small enough to compare byte for byte with kTinyXml. It sets an empty string and an
// empty list beside an unset optional, because the first two are written as empty elements and the
// third is left out.
struct Tiny {
  int a = 5;
  std::string s;
  std::vector<int> v{1, 2};
  std::vector<int> e;
  std::optional<std::string> n;
  float f = 0.1f;
  // 1234000 ticks of 100 nanoseconds are 0.1234 seconds, which appears in the text as .1234
  // without trailing zeros.
  DateTime d = *DateTime::FromParts(2024, 3, 5, 7, 8, 9, 0, DateTimeKind::Utc) + TimeSpan(1234000);

  static constexpr auto XmlMembers() {
    return Xml::Record<Tiny>("Tiny")
        .Field("a", &Tiny::a)
        .Field("s", &Tiny::s)
        .Field("v", &Tiny::v)
        .Field("e", &Tiny::e)
        .Field("n", &Tiny::n)
        .Field("f", &Tiny::f)
        .Field("d", &Tiny::d);
  }
};

std::string DecodeToText(const std::string& stored) {
  auto bytes = Serialization::Base64Decode(stored);
  // EXPECT does not end the test, so the next line must still cope with a failed decode.
  EXPECT_TRUE(bytes.has_value());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::string ToBase64(std::string_view s) {
  return Serialization::Base64Encode({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// The expected text of a default Tiny. There is no <n>, the nesting is indented by two spaces, and
// no line break follows the closing tag.
constexpr const char* kTinyXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Tiny xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <a>5</a>\n"
    "  <s />\n"
    "  <v>\n"
    "    <int>1</int>\n"
    "    <int>2</int>\n"
    "  </v>\n"
    "  <e />\n"
    "  <f>0.1</f>\n"
    "  <d>2024-03-05T07:08:09.1234Z</d>\n"
    "</Tiny>";

TEST(XmlCodec, SaveWritesTheDocumentByteForByte) {
  std::string stored = StringHelper::Save(Tiny{});
  // The byte-order mark is three bytes long and fills one Base64 group exactly, so these four
  // characters do not depend on what follows.
  EXPECT_EQ(stored.substr(0, 4), "77u/");
  EXPECT_EQ(stored.find_first_of("\r\n "), std::string::npos);
  EXPECT_EQ(DecodeToText(stored), std::string("\xEF\xBB\xBF") + kTinyXml);
}

TEST(XmlCodec, EmptyRecordIsAnEmptyRootElement) {
  struct Empty {
    static constexpr auto XmlMembers() { return Xml::Record<Empty>("Empty"); }
  };
  // Without members the root closes itself, yet it still carries both namespace declarations.
  EXPECT_EQ(DecodeToText(StringHelper::Save(Empty{})),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Empty "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" />");
}

// Fills the record with values that are easily lost on the way: markup characters, a carriage
// return, the ends of the integer ranges, a negative zero, a denormal float, infinities, empty
// inner lists, and dates of each kind.
RecordSample RichRecord() {
  RecordSample r;
  r.DisplayName = "Zoë <&> \"dog\" 'x' \t tab\r\nnew line  ";
  r.Password = "";
  // Written as a subtraction because 2147483648 does not fit an int, so the literal would have a
  // wider type before the minus applies.
  r.SoftCoins = -2147483647 - 1;
  r.LastSeen = std::numeric_limits<std::int64_t>::max();
  r.Flags = 4294967295u;
  r.Volume = 0.1f;
  r.Precise = 1.0 / 3.0;
  r.FirstRun = false;
  r.ShelterSequence = {3, 1, 4, 1, 5, 9, -2};
  r.Tags = {"", " ", "a]]>b", "\xF0\x9F\x90\xB6"};
  r.Grid = {{1, 2}, {}, {3}};
  r.Floats = {0.0f,
              -0.0f,
              1e-45f,
              std::numeric_limits<float>::max(),
              std::numeric_limits<float>::lowest(),
              16777216.0f,
              1e20f,
              1.17549435e-38f,
              std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity(),
              3.14159274f};
  r.Dates = {DateTime(DateTime::MaxTicks, DateTimeKind::Utc), DateTime(0, DateTimeKind::Unspecified),
             DateTime(638000000001234567, DateTimeKind::Local),
             DateTime(638000000000000001, DateTimeKind::Utc)};
  r.Created = DateTime(637500000000000000, DateTimeKind::Local);
  for (int i = 0; i < 3; ++i) {
    DogSample d;
    d.id = i;
    d.adopted = i % 2 == 0;
    d.name = "Dog " + std::to_string(i);
    d.sex = i == 1 ? Samples::Sex::FEMALE : Samples::Sex::MALE;
    d.level = i + 1;
    d.cards = {{i, true, 2}, {i + 10, false, 1}};
    d.feelings = {0.3f * static_cast<float>(i), 1.0f, -0.5};
    d.needs = {Samples::Need::HUNGRY, Samples::Need::OUT_OF_FIT};
    d.lastGift = DateTime(636000000000000000 + i, DateTimeKind::Utc);
    // Bit 40 is set, so the value would be lost if it passed through 32 bits anywhere.
    d.victories = 1ll << 40;
    r.DogsData.push_back(d);
  }
  r.Selected = r.DogsData[1];
  r.SetElo(1234);
  return r;
}

// Local dates are written with the zone's offset, so the expected text would vary with the
// machine. The manual clock fixes the offset at 120 minutes, seen as +02:00 below, and TearDown
// takes the clock out again so that later tests do not inherit it.
class XmlCodecZone : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::SetClock(std::make_shared<engine::ManualClock>(1'700'000'000'000, 120));
  }
  void TearDown() override { engine::Time::SetClock(nullptr); }
};

TEST_F(XmlCodecZone, RoundTripOfARichRecordIsExact) {
  RecordSample original = RichRecord();
  std::string stored = StringHelper::Save(original);
  RecordSample loaded = StringHelper::Load<RecordSample>(stored);
  EXPECT_EQ(loaded, original);
  // Saving the loaded object must give the same text again, which also catches differences that
  // the record's comparison would not see.
  EXPECT_EQ(StringHelper::Save(loaded), stored);
  ASSERT_EQ(loaded.Floats.size(), original.Floats.size());
  // Negative zero compares equal to zero, so its sign needs a check of its own.
  EXPECT_TRUE(std::signbit(loaded.Floats[1]));
  for (std::size_t i = 0; i < loaded.Dates.size(); ++i)
    EXPECT_EQ(loaded.Dates[i].Kind(), original.Dates[i].Kind()) << i;
}

// NaN is unequal to itself, so a record holding one cannot go through the equality check of the
// round trip above.
TEST_F(XmlCodecZone, NaNSurvivesTheTrip) {
  RecordSample r;
  r.Volume = std::numeric_limits<float>::quiet_NaN();
  r.Floats = {std::numeric_limits<float>::quiet_NaN()};
  std::string text = DecodeToText(StringHelper::Save(r));
  EXPECT_NE(text.find("<Volume>NaN</Volume>"), std::string::npos);
  RecordSample loaded = StringHelper::Load<RecordSample>(StringHelper::Save(r));
  EXPECT_TRUE(std::isnan(loaded.Volume));
  EXPECT_TRUE(std::isnan(loaded.Floats.at(0)));
}

TEST_F(XmlCodecZone, WritesValuesInTheirXmlForms) {
  std::string text = DecodeToText(StringHelper::Save(RichRecord()));
  // The carriage return is expected as &#xD; because a parser turns a raw one into a line feed.
  // The dates show that a local time is not shifted: 638000000001234567 ticks keep the clock time
  // 22:13:20, gain the offset, and have the fraction .1234567 from their last seven digits.
  for (const char* part :
       {"<DisplayName>Zoë &lt;&amp;&gt; \"dog\" 'x' \t tab&#xD;\nnew line  </DisplayName>",
        "<Password />", "<SoftCoins>-2147483648</SoftCoins>",
        "<LastSeen>9223372036854775807</LastSeen>", "<Flags>4294967295</Flags>",
        "<Volume>0.1</Volume>", "<Precise>0.3333333333333333</Precise>", "<FirstRun>false</FirstRun>",
        "<float>-0</float>", "<float>1E-45</float>", "<float>3.4028235E+38</float>",
        "<float>16777216</float>", "<float>1E+20</float>", "<float>INF</float>", "<float>-INF</float>",
        "<dateTime>9999-12-31T23:59:59.9999999Z</dateTime>", "<dateTime>0001-01-01T00:00:00</dateTime>",
        "<dateTime>2022-09-28T22:13:20.1234567+02:00</dateTime>",
        "<dateTime>2022-09-28T22:13:20.0000001Z</dateTime>", "<string />", "<string> </string>",
        "<ArrayOfInt>\n      <int>1</int>", "<ArrayOfInt />", "<sex>FEMALE</sex>",
        "<needs>\n        <Need>HUNGRY</Need>\n        <Need>OUT_OF_FIT</Need>\n      </needs>",
        "<DogsData>\n    <DogSample>\n      <id>0</id>", "<Elo>1234</Elo>\n</RecordSample>"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

TEST(XmlCodec, MembersGoBaseFirstThenFieldsThenProperties) {
  std::string text = DecodeToText(StringHelper::Save(RecordSample{}));
  // Finds a tag's position, so that comparing positions checks the order of the elements.
  auto at = [&](const char* tag) { return text.find(tag); };
  EXPECT_LT(at("<DisplayName>"), at("<SoftCoins>"));
  EXPECT_LT(at("<SoftCoins>"), at("<Created>"));
  EXPECT_LT(at("<Created>"), at("<Elo>"));
  // Empty optionals are left out, as null references are.
  EXPECT_EQ(at("<Password"), std::string::npos);
  // The tag is searched for without its closing bracket, so that an empty element such as
  // <Selected /> would be found as well.
  EXPECT_EQ(at("<Selected"), std::string::npos);
}

TEST(XmlCodec, LoadsPlainXmlWrittenByAnotherProgram) {
  // Attributes in another order, CRLF line ends, "e" exponents, no
  // declaration; unknown elements (nested deeply) are skipped.
  const char* xml =
      "<RecordSample xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
      "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
      "  <Elo>77</Elo>\r\n"
      "  <Volume>2.5e-3</Volume>\r\n"
      "  <Precise> -1.5E+300 </Precise>\r\n"
      "  <Unknown><a><b><c>1</c></b></a></Unknown>\r\n"
      "  <ShelterSequence><int>+4</int><long>9</long><int> 5 </int></ShelterSequence>\r\n"
      "  <FirstRun>0</FirstRun>\r\n"
      "  <DisplayName>two\r\nlines</DisplayName>\r\n"
      "</RecordSample>\r\n";
  RecordSample r = StringHelper::Load<RecordSample>(xml);
  // Elo stands first here although Save writes it last, which shows that members are found by name
  // and not by position.
  EXPECT_EQ(r.Elo(), 77);
  EXPECT_FLOAT_EQ(r.Volume, 0.0025f);
  EXPECT_DOUBLE_EQ(r.Precise, -1.5e300);
  // The <long> item does not carry the name of an int item and is dropped, while the plus sign and
  // the surrounding spaces of the others are accepted.
  EXPECT_EQ(r.ShelterSequence, (std::vector<int>{4, 5}));
  EXPECT_FALSE(r.FirstRun);
  // The parser normalises line ends, so the raw CRLF inside the value arrives as a single line
  // feed.
  EXPECT_EQ(r.DisplayName, "two\nlines");
  EXPECT_EQ(r.SoftCoins, 100);  // missing: the constructor's value
}

TEST(XmlCodec, LoadsBase64OfAPlainDocumentWithoutByteOrderMark) {
  RecordSample r = StringHelper::Load<RecordSample>(ToBase64("<RecordSample><SoftCoins>3</SoftCoins></RecordSample>"));
  EXPECT_EQ(r.SoftCoins, 3);
}

TEST(XmlCodec, ByteOrderMarkChoosesUtf16) {
  std::u16string doc = u"\xFEFF<RecordSample><DisplayName>Zoë</DisplayName></RecordSample>";
  std::string bytes;
  // Puts the low byte first, so the mark U+FEFF becomes FF FE and selects little-endian UTF-16.
  // The loaded name must nevertheless come back as UTF-8.
  for (char16_t c : doc) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(StringHelper::Load<RecordSample>(ToBase64(bytes)).DisplayName, "Zoë");
}

TEST(XmlCodec, NestedObjectsStartFromTheirOwnDefaults) {
  struct Holder {
    Samples::FeelingsSample feelings{0.9f, 0.9f, 0.9};
    static constexpr auto XmlMembers() {
      return Xml::Record<Holder>("Holder").Field("feelings", &Holder::feelings);
    }
  };
  Holder h = StringHelper::Load<Holder>("<Holder><feelings><joy>0.75</joy></feelings></Holder>");
  // The document gives joy alone, so love comes from the default of FeelingsSample, 0.5, and not
  // from the 0.9 set by Holder.
  EXPECT_FLOAT_EQ(h.feelings.love, 0.5f);
  EXPECT_FLOAT_EQ(h.feelings.joy, 0.75f);
  // Absent, the whole member keeps the enclosing constructor's value.
  EXPECT_FLOAT_EQ(StringHelper::Load<Holder>("<Holder/>").feelings.love, 0.9f);
}

TEST(XmlCodec, ListsAreReplacedNotAppended) {
  struct WithList {
    std::vector<int> items{7, 8};
    static constexpr auto XmlMembers() {
      return Xml::Record<WithList>("WithList").Field("items", &WithList::items);
    }
  };
  // Three cases in turn: a list with items replaces the default {7, 8}, an empty element clears
  // it, and a missing element keeps it.
  EXPECT_EQ(StringHelper::Load<WithList>("<WithList><items><int>1</int></items></WithList>").items,
            std::vector<int>{1});
  EXPECT_TRUE(StringHelper::Load<WithList>("<WithList><items /></WithList>").items.empty());
  EXPECT_EQ(StringHelper::Load<WithList>("<WithList />").items, (std::vector<int>{7, 8}));
}

TEST(XmlCodec, CompressedFormRoundTrips) {
  RecordSample original = RichRecord();
  std::string packed = StringHelper::Save(original, true);
  auto head = StringHelper::GetBytes(packed, 3);
  // Asking for 3 yields six bytes, two for each, and the first three of them must be the marker
  // that HasGzipMarker looks for.
  ASSERT_EQ(head.size(), 6u);
  EXPECT_EQ(head[0], 0x1F);
  EXPECT_EQ(head[1], 0x8B);
  EXPECT_EQ(head[2], 0x08);
  RecordSample loaded = StringHelper::Load<RecordSample>(packed);
  EXPECT_EQ(StringHelper::Save(loaded), StringHelper::Save(original));
}

TEST(XmlCodec, ReplacesCharactersXmlCannotCarry) {
  RecordSample r;
  // The literal is split because a hex escape takes in every hex digit that follows: "\x01b" would
  // be the single character 0x1B. The expected text is split for the same reason.
  r.DisplayName = std::string("a\x01") + "b\xFF" + "c";
  RecordSample loaded = StringHelper::Load<RecordSample>(StringHelper::Save(r));
  EXPECT_EQ(loaded.DisplayName, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
  // A character reference to one is replaced on reading as well.
  EXPECT_EQ(StringHelper::Load<RecordSample>("<RecordSample><DisplayName>x&#1;</DisplayName></RecordSample>")
                .DisplayName,
            "x\xEF\xBF\xBD");
}

// One broken input with the name under which its test is listed.
struct LoadFailure {
  const char* name;
  std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name, where the
// text itself may be 200000 characters long.
void PrintTo(const LoadFailure& f, std::ostream* os) { *os << f.name; }

class XmlCodecFailures : public ::testing::TestWithParam<LoadFailure> {};

TEST_P(XmlCodecFailures, RaiseSerializationError) {
  EXPECT_THROW(StringHelper::Load<RecordSample>(GetParam().text), SerializationError);
}

// The names become part of the test names, so they must be unique and free of spaces. IntOverflow
// is one above the largest int. In DamagedGzip the bytes E8 AC 9F encode U+8B1F, which with its
// low byte first reads 1F 8B, so the input opens like a gzip member and then breaks off.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlCodecFailures,
    ::testing::Values(
        LoadFailure{"EmptyText", ""},
        LoadFailure{"NeitherBase64NorXml", "this is not it!"},
        LoadFailure{"Base64OfNoXml", ToBase64("hello world")},
        LoadFailure{"DamagedBase64", "77u/PD94bWwg*mVyc2lvbj0iMS4wIj8+"},
        LoadFailure{"WrongRoot", "<GameData><SoftCoins>1</SoftCoins></GameData>"},
        LoadFailure{"TruncatedXml", "<RecordSample><SoftCoins>1</Soft"},
        LoadFailure{"TwoRoots", "<RecordSample/><RecordSample/>"},
        LoadFailure{"BadInt", "<RecordSample><SoftCoins>12a</SoftCoins></RecordSample>"},
        LoadFailure{"EmptyInt", "<RecordSample><SoftCoins /></RecordSample>"},
        LoadFailure{"IntOverflow", "<RecordSample><SoftCoins>2147483648</SoftCoins></RecordSample>"},
        LoadFailure{"HugeNumber", "<RecordSample><LastSeen>" + std::string(5000, '9') + "</LastSeen></RecordSample>"},
        LoadFailure{"NegativeUnsigned", "<RecordSample><Flags>-1</Flags></RecordSample>"},
        LoadFailure{"BadBool", "<RecordSample><FirstRun>yes</FirstRun></RecordSample>"},
        LoadFailure{"BadFloat", "<RecordSample><Volume>1,5</Volume></RecordSample>"},
        LoadFailure{"HexFloat", "<RecordSample><Volume>0x1p3</Volume></RecordSample>"},
        LoadFailure{"BadEnum", "<RecordSample><DogsData><DogSample><sex>male</sex></DogSample></DogsData></RecordSample>"},
        LoadFailure{"BadDate", "<RecordSample><Created>2024-02-30T00:00:00</Created></RecordSample>"},
        LoadFailure{"ElementForValue", "<RecordSample><SoftCoins><int>1</int></SoftCoins></RecordSample>"},
        LoadFailure{"DamagedGzip", std::string("\xE8\xAC\x9F\x08", 4)},
        LoadFailure{"DeepNesting", std::string(200000, '<')}),
    [](const auto& info) { return std::string(info.param.name); });

// One level of recursion for each of the 100000 elements could exhaust the stack. The member that
// follows them must still be read, so the skipping has to resume at the right sibling.
TEST(XmlCodec, DeeplyNestedUnknownElementsAreSkipped) {
  std::string xml = "<RecordSample>";
  for (int i = 0; i < 100000; ++i) xml += "<a>";
  for (int i = 0; i < 100000; ++i) xml += "</a>";
  xml += "<SoftCoins>9</SoftCoins></RecordSample>";
  EXPECT_EQ(StringHelper::Load<RecordSample>(xml).SoftCoins, 9);
}

// Numbers beyond the range of the type are accepted, unlike integers: 1e50 exceeds the largest
// float, about 3.4e38, and becomes infinite, while 1e-60 lies below the smallest denormal, about
// 1e-45, and becomes zero.
TEST(XmlCodec, HugeFloatsBecomeInfinite) {
  auto r = StringHelper::Load<RecordSample>(
      "<RecordSample><Volume>1e50</Volume><Precise>-1e400</Precise>"
      "<Floats><float>1e-60</float></Floats></RecordSample>");
  EXPECT_TRUE(std::isinf(r.Volume) && r.Volume > 0);
  EXPECT_TRUE(std::isinf(r.Precise) && r.Precise < 0);
  EXPECT_EQ(r.Floats.at(0), 0.0f);
}

TEST(XmlCodec, InflatedSizeIsLimited) {
  // The value alone is 1024 bytes over the limit, whatever the markup adds. A run of one letter
  // packs very small, so the size shows itself during inflation, where GzipDecompress has to stop.
  std::string zeros(Serialization::kMaxInflatedBytes + 1024, 'a');
  struct Blob {
    std::string data;
    static constexpr auto XmlMembers() { return Xml::Record<Blob>("Blob").Field("data", &Blob::data); }
  };
  std::string packed = StringHelper::Save(Blob{zeros}, true);
  EXPECT_THROW(StringHelper::Load<Blob>(packed), SerializationError);
}

}  // namespace
}  // namespace Zelvo
