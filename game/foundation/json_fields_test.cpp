/*
 * Tests the field readers at two levels: the Reader, which logs a bad field and gives a default,
 * and the free functions, which return a value or a problem text. The Reader test runs a table of
 * keys against one parsed object and compares both the result, turned into text, and the log. The
 * number test parses a JSON text per row and passes it to Float and Int, so that a value fitting
 * one type but not the other shows up side by side.
 */
#include "game/foundation/json_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "engine/testing/log_capture.h"

namespace {

using JsonFields::Json;

TEST(JsonFieldsReader, ABadFieldIsLoggedWithTheFileAndTheKeyAndGetsItsDefault) {
  const Json j = Json::parse(R"({"n": 2.5, "big": 1e300, "text": "3", "on": true, "one": 1,
                                 "v": [1, 2, 3], "v2": [1, 2], "vb": [1, true, 3], "vhuge": [1, 1e300, 3],
                                 "o": {"a": 1}, "list": [1]})");
  // "Yard" takes the place of a file name and comes back as the prefix of the expected warnings.
  const JsonFields::Reader fields("Yard");
  const struct {
    const char* key;
    char kind;  // 'n'umber, 'f'lag, 'v'ector, 'o'bject
    // Results are compared as text so that four kinds share one column: 2.5 becomes "2.500000"
    // through std::to_string, a flag becomes "1" or "0".
    std::string read;
    std::string logged;  // empty: nothing
  } cases[] = {
      {"n", 'n', "2.500000", ""},
      {"missing", 'n', "7.000000", "Yard: 'missing' is not a number; 7.000000 is used"},
      {"text", 'n', "7.000000", "Yard: 'text' is not a number; 7.000000 is used"},
      {"big", 'n', "7.000000", "Yard: 'big' is not a number; 7.000000 is used"},
      {"on", 'f', "1", ""},
      {"one", 'f', "0", "Yard: 'one' is not true or false; the default is used"},
      {"missing", 'f', "0", "Yard: 'missing' is not true or false; the default is used"},
      {"v", 'v', "1 2 3", ""},
      {"v2", 'v', "9 9 9", "Yard: 'v2' is not three numbers; the default is used"},
      {"vb", 'v', "9 9 9", "Yard: 'vb' is not three numbers; the default is used"},
      {"vhuge", 'v', "9 9 9", "Yard: 'vhuge' is not three numbers; the default is used"},
      {"n", 'v', "9 9 9", "Yard: 'n' is not three numbers; the default is used"},
      {"missing", 'v', "9 9 9", "Yard: 'missing' is not three numbers; the default is used"},
      {"o", 'o', R"({"a":1})", ""},
      {"list", 'o', "{}", "Yard: 'list' is missing; its defaults are used"},
      {"missing", 'o', "{}", "Yard: 'missing' is missing; its defaults are used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.key);
    // Made anew for each row, so the line count below covers this row's read alone.
    engine::LogCapture log;
    std::string read;
    switch (c.kind) {
      // The fallback 7 is no value in the object, so "7.000000" shows that the default was used.
      // 1e300 gets it too: it fits a double but not a float.
      case 'n': read = std::to_string(fields.Number(j, c.key, 7)); break;
      case 'f': read = fields.Flag(j, c.key, false) ? "1" : "0"; break;
      case 'v': {
        // One bad element spoils the whole vector: [1, true, 3] gives 9 9 9, not 1 9 3.
        const engine::Vector3 v = fields.Vec(j, c.key, {9, 9, 9});
        read = std::to_string(static_cast<int>(v.x)) + " " + std::to_string(static_cast<int>(v.y)) + " " +
               std::to_string(static_cast<int>(v.z));
        break;
      }
      default: read = fields.Object(j, c.key).dump();
    }
    EXPECT_EQ(read, c.read);
    if (c.logged.empty()) {
      EXPECT_TRUE(log.Lines().empty());
    } else {
      // An assertion that ends the test, since the next two lines index the first log line.
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Warning);
      EXPECT_EQ(log.Lines()[0].text, c.logged);
    }
  }
}

TEST(JsonFieldsRead, ANumberIsTakenOnlyWhenItFitsItsTypeAndSaysWhyNot) {
  const struct {
    const char* json;
    // nullopt marks a refusal, and then the problem text must be filled; an accepted value goes
    // with an empty problem.
    std::optional<float> asFloat;
    std::string floatProblem;
    // A whole value counts, not its spelling: "-2.0" is read as -2. The lowest int is written
    // -2147483647 - 1 because 2147483648 is itself no int literal.
    std::optional<int> asInt;
    std::string intProblem;
  } cases[] = {
      {"3", 3.0f, "", 3, ""},
      {"-2.0", -2.0f, "", -2, ""},
      {"2.5", 2.5f, "", std::nullopt, "2.5 is not a whole number in the range of an int"},
      {"1e20", 1e20f, "", std::nullopt, "1e+20 is not a whole number in the range of an int"},
      {"1e300", std::nullopt, std::to_string(1e300) + " is past the range of a float", std::nullopt,
       "1e+300 is not a whole number in the range of an int"},
      {"2147483648", 2147483648.0f, "", std::nullopt, "2147483648 is not a whole number in the range of an int"},
      {"-2147483648", -2147483648.0f, "", -2147483647 - 1, ""},
      {"18446744073709551615", 18446744073709551615.0f, "", std::nullopt,
       "18446744073709551615 is not a whole number in the range of an int"},
      {"\"3\"", std::nullopt, "is not a number", std::nullopt, "is not a number"},
      {"true", std::nullopt, "is not a number", std::nullopt, "is not a number"},
      {"null", std::nullopt, "is not a number", std::nullopt, "is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Json v = Json::parse(c.json);
    const JsonFields::Read<float> f = JsonFields::Float(v);
    EXPECT_EQ(f.value, c.asFloat);
    EXPECT_EQ(f.problem, c.floatProblem);
    const JsonFields::Read<int> i = JsonFields::Int(v);
    EXPECT_EQ(i.value, c.asInt);
    EXPECT_EQ(i.problem, c.intProblem);
  }
  // JSON has no infinity; a double that is one is refused all the same.
  EXPECT_EQ(JsonFields::Number(Json(std::numeric_limits<double>::infinity())).problem, "is not a finite number");
  // Built from a double because JSON text cannot spell NaN. Int must report it as not finite,
  // ahead of its own whole-number message.
  EXPECT_EQ(JsonFields::Int(Json(std::numeric_limits<double>::quiet_NaN())).problem, "is not a finite number");
}

TEST(JsonFieldsRead, AVectorIsThreeNumbersAndAnObjectAtAKeyIsNeverMissing) {
  EXPECT_EQ(JsonFields::Vector3(Json::parse("[1, -2.5, 3]")), (engine::Vector3{1, -2.5f, 3}));
  // Covers a length off by one either way, a wrong element in first and middle place, and values
  // that are not arrays.
  for (const char* bad : {"[1, 2]", "[1, 2, 3, 4]", "[1, \"2\", 3]", "[true, 2, 3]", "{}", "3", "null"})
    EXPECT_EQ(JsonFields::Vector3(Json::parse(bad)), std::nullopt) << bad;
  const Json j = Json::parse(R"({"o": {"a": 1}, "n": 1})");
  EXPECT_EQ(JsonFields::ObjectAt(j, "o").dump(), R"({"a":1})");
  EXPECT_EQ(JsonFields::ObjectAt(j, "n"), Json::object());
  EXPECT_EQ(JsonFields::ObjectAt(j, "none"), Json::object());
  // The temporary array lives until the end of the full expression, so the reference that ObjectAt
  // returns is still good when compared.
  EXPECT_EQ(JsonFields::ObjectAt(Json::array({1}), "o"), Json::object()) << "not an object at all";
}

}  // namespace
