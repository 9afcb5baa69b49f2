/*
 * Tests the sprite list at three points: ids assigned to an Image while a list is in use, the
 * reasons Parse gives for refusing a text, and the list loaded from the assets. Warnings and
 * errors are read back through LogCapture.
 */
#include "engine/ui/sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"

namespace engine {
namespace {

// A text that fails to parse is recorded as a test failure with its reason, and null is returned
// so that the empty optional is not dereferenced.
std::shared_ptr<const SpriteList> ListOf(const char* json) {
  std::string error;
  std::optional<SpriteList> list = SpriteList::Parse(json, error);
  EXPECT_TRUE(list) << error;
  return list ? std::make_shared<const SpriteList>(*list) : nullptr;
}

// The shorter prefix stands first here, so "Flags/png/zz" reaches "Flags/png/default" only because
// Parse reorders the families.
constexpr const char* kList = R"({
  "fallback": "Missing",
  "families": [{"prefix": "Flags/", "fallback": "Flags/none"},
               {"prefix": "Flags/png/", "fallback": "Flags/png/default"}],
  "sprites": ["Missing", "Flags/none", "Flags/png/default", "Flags/png/es", "Medal1"]
})";

// The list in use outlives a test, so the destructor clears it on every way out of the scope.
struct InUse {
  explicit InUse(std::shared_ptr<const SpriteList> list) { SpriteList::Use(std::move(list)); }
  ~InUse() { SpriteList::Use(nullptr); }
};

TEST(SpriteListTest, AnUnlistedIdShowsItsFamilysFallbackAndIsToldOnce) {
  InUse use(ListOf(kList));
  LogCapture log;
  auto* flag = GameObject::Create("Flag")->AddComponent<Image>();
  const struct {
    const char* id;
    const char* shown;
  } cases[] = {
      {"Flags/png/es", "Flags/png/es"},
      {"Flags/png/zz", "Flags/png/default"},  // the longest prefix wins
      {"Flags/zz", "Flags/none"},
      {"Crown", "Missing"},                   // no family: the list's own
      {"", ""},                               // no picture
      {"Medal1", "Medal1"},
  };
  for (const auto& c : cases) {
    flag->sprite = c.id;
    EXPECT_EQ(flag->sprite, c.shown) << c.id;
  }
  // Three of the six ids are unlisted: "Flags/png/zz", "Flags/zz" and "Crown". The empty id gives
  // no warning.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "the sprite \"Flags/png/zz\" is not in the sprite list"));
  // Goes through the std::string constructor this time, but the same list remembers the id.
  flag->sprite = std::string("Flags/png/zz");
  EXPECT_EQ(log.Count(LogLevel::Warning), 3u) << "told once per id";

  SpriteList::Use(nullptr);
  flag->sprite = "Anything";
  EXPECT_EQ(flag->sprite, "Anything") << "no list in use: shown as given";
}

TEST(SpriteListTest, AListThatCannotServeIsRefused) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"[]", "not a JSON object"},
      {R"({"families": []})", "needs an array \"sprites\""},
      {R"({"sprites": ["a", 3]})", "no sprite id"},
      {R"({"sprites": ["a", ""]})", "no sprite id"},
      {R"({"sprites": ["a", "b", "a"]})", "\"a\" is listed twice"},
      {R"({"sprites": ["a"], "fallback": "b"})", "the fallback \"b\" is not listed"},
      {R"({"sprites": ["a"], "families": [{"prefix": "F/", "fallback": "F/x"}]})", "of \"F/\" is not listed"},
      {R"({"sprites": ["a"], "families": [{"fallback": "a"}]})", "a \"prefix\" and a \"fallback\""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(SpriteList::Parse(c.json, error)) << c.json;
    // Errors are matched by a part of their text, so each row gives only the words that tell its
    // refusal from the others.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << ": " << error;
  }
}

TEST(SpriteListTest, TheShippedListLoadsAndItsFallbacksAreListed) {
  const std::shared_ptr<const SpriteList> list = SpriteList::Load();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Has("Flags/png/default"));
  EXPECT_EQ(list->FallbackFor("Flags/png/zz"), "Flags/png/default");
  // Capturing starts after the good load, so only the failed one is looked at.
  LogCapture log;
  EXPECT_FALSE(SpriteList::Load("Sprites/no_such_list"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no sprite list at \"Sprites/no_such_list\""));
}

}  // namespace
}  // namespace engine
