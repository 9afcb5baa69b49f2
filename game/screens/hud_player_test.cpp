/*
 * Drives the player tag, the skill message feed and the searching text as live components on game
 * objects, then checks the sprites, texts and queue entries they leave behind. Each fixture builds
 * its scene in SetUp, and the tests act through direct calls or notifications and step the world
 * where a result depends on a frame. FeedTest also sets a process-wide localization pointer, which
 * its TearDown must clear. Expected feed messages are assembled here from the localized text and
 * player colours, so they check the feed's own formatting independently.
 */
#include "game/match/match_events.h"
#include "game/screens/hud_player.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/render/camera.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "framework/core/rich_text.h"
#include "framework/services/frame_test_support.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/color_info.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/skill_center.h"

namespace {

using engine::Vector3;

struct TagTest : Zelvo::Testing::FrameTest {
  HUD_Player* tag = nullptr;
  std::vector<engine::Image*> medals;

  void SetUp() override {
    FrameTest::SetUp();
    // The tag hangs under the dog because it shows its parent's name. Player number 1 is what the
    // crown test later sends as the leader.
    engine::GameObject* dog = engine::GameObject::Create("Rex");
    dog->AddComponent<NetPlayerController>()->SetIdentity(false, 1, false);
    engine::GameObject* go = engine::GameObject::Create("Tag");
    go->transform()->SetParent(dog->transform(), false);
    tag = go->AddComponent<HUD_Player>();
    // The raw pointers kept here let a test inspect each slot after the tag has changed it.
    for (int i = 0; i < 4; ++i) {
      medals.push_back(engine::GameObject::Create("Medal")->AddComponent<engine::Image>());
      tag->medals.emplace_back(medals.back());
    }
    // A place picks the picture at place minus one, so 1 gives gold and 4 gives wood.
    tag->medalSprites = {"gold", "silver", "bronze", "wood"};
    tag->playerFlag = engine::GameObject::Create("Flag")->AddComponent<engine::Image>();
    tag->crown = engine::GameObject::Create("Crown")->AddComponent<engine::Image>();
    tag->eloLevelText = engine::GameObject::Create("Level")->AddComponent<engine::Text>();
    tag->username = engine::GameObject::Create("Name")->AddComponent<engine::Text>();
  }
};

TEST_F(TagTest, MedalsShowTheLastPlacesNewestFirst) {
  // The newest place is last in the list and goes to the first slot: 2, 4, 1 become silver, wood,
  // gold, and the fourth slot has no place to show.
  tag->SetELO(300, {1, 4, 2}, "");
  EXPECT_EQ(medals[0]->sprite, "silver");
  EXPECT_EQ(medals[1]->sprite, "wood");
  EXPECT_EQ(medals[2]->sprite, "gold");
  EXPECT_TRUE(medals[2]->enabled());
  EXPECT_FALSE(medals[3]->enabled());
  EXPECT_EQ(tag->eloLevelText->text, "2");
}

// The places come from other players' records: one outside 1..4 leaves its
// slot empty instead of reading past the pictures.
TEST_F(TagTest, APlaceOutsideOneToFourShowsNoMedal) {
  engine::LogCapture log;
  // Read from the end, the slots receive -2, 5, 0 and 3. Only the last is in range, so a rejected
  // place keeps its slot rather than letting later medals move up.
  tag->SetELO(0, {3, 0, 5, -2}, "");
  EXPECT_FALSE(medals[0]->enabled());
  EXPECT_FALSE(medals[1]->enabled());
  EXPECT_FALSE(medals[2]->enabled());
  EXPECT_TRUE(medals[3]->enabled());
  EXPECT_EQ(medals[3]->sprite, "bronze");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "a last place of 5 has no medal"));
}

TEST_F(TagTest, TheFlagComesFromTheLastMatchingRowOrTheDefault) {
  // FR has no row, so the sprite set below must survive. ES and XX do have rows, but neither leads
  // to a usable picture, which selects the default instead.
  tag->CountryFileCSV = "ES,\"es.png\"\nPT,\"pt\"\nES,\"es_again\"\nXX,nothing";
  tag->playerFlag->sprite = "before";
  tag->SetELO(0, {}, "FR");
  EXPECT_EQ(tag->playerFlag->sprite, "before") << "no row: unchanged";
  tag->SetELO(0, {}, "ES");
  EXPECT_EQ(tag->playerFlag->sprite, "Flags/png/default") << "no such picture";
  tag->SetELO(0, {}, "XX");
  EXPECT_EQ(tag->playerFlag->sprite, "Flags/png/default");
  tag->SetELO(0, {}, "es");
  EXPECT_EQ(tag->playerFlag->sprite, "Flags/png/default") << "codes match exactly";
}

TEST_F(TagTest, TheNameIsShownAsWritten) {
  // The markup goes into the parent's name and reaches the text during the step, so the comparison
  // is with the escaped form.
  tag->transform()->parent()->gameObject()->SetName("<color=#FF0000FF>Rex</color>");
  engine::World::Get().Step(0);
  EXPECT_EQ(tag->username->text, Zelvo::EscapeRichText("<color=#FF0000FF>Rex</color>"));
}

TEST_F(TagTest, TheCrownFollowsTheLeaderAndTheLastSecondsHideIt) {
  engine::World::Get().Step(0);
  EXPECT_EQ(tag->username->text, "Rex");
  Zelvo::Notifications<int>::Invoke(UsedEvents::Refresh_Positions_Gameplay, 1);
  EXPECT_TRUE(tag->crown->gameObject()->activeSelf());
  Zelvo::Notifications<int>::Invoke(UsedEvents::Refresh_Positions_Gameplay, 0);
  EXPECT_FALSE(tag->crown->gameObject()->activeSelf());
  // The crown is switched on again first; otherwise the hidden state after the largest int would
  // prove nothing.
  Zelvo::Notifications<int>::Invoke(UsedEvents::Refresh_Positions_Gameplay, 1);
  Zelvo::Notifications<int>::Invoke(UsedEvents::Refresh_Positions_Gameplay, std::numeric_limits<int>::max());
  EXPECT_FALSE(tag->crown->gameObject()->activeSelf());
}

TEST_F(TagTest, TheCardGrowsWithTheDistanceFromTheCamera) {
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  cam->AddComponent<engine::Camera>();
  cam->SetTag("MainCamera");
  // Only this test gives the tag a card; the others step or call it with playerInfoCanvas unset.
  tag->playerInfoCanvas = engine::GameObject::Create("Card")->AddComponent<engine::CanvasGroup>();
  // The camera stays where it was created while the tag moves: 40 units along z gives scale 3, and
  // the origin gives 0.5.
  tag->transform()->SetPosition({0, 0, 40});
  Frame();
  EXPECT_EQ(tag->playerInfoCanvas->transform()->localScale(), Vector3(3, 3, 3));
  tag->transform()->SetPosition({0, 0, 0});
  Frame();
  EXPECT_EQ(tag->playerInfoCanvas->transform()->localScale(), Vector3(0.5f, 0.5f, 0.5f));
}

// Four players share one feed. Ann, number 0, is the local one, so the same skill yields different
// texts and priorities depending on whether she is its user, a victim or neither.
struct FeedTest : Zelvo::Testing::FrameTest {
  IngameMessageCenter* feed = nullptr;
  SkillCenter* center = nullptr;
  Zelvo::I18n::LocalizationManager* l10n = nullptr;

  void SetUp() override {
    FrameTest::SetUp();
    l10n = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>();
    l10n->LoadLanguage("English");
    // The pointer outlives a single test, so TearDown resets it before the base class cleans up; a
    // later test then can't reach this test's manager through it.
    Comp::MainGame::i18nManager = l10n;
    center = engine::GameObject::Create("SkillCenter")->AddComponent<SkillCenter>();
    const char* names[] = {"Ann", "Bob", "Cid", "Dot"};
    // The position in playerList equals the player number, which Tag relies on when it looks up
    // both the name and the colour.
    for (int i = 0; i < 4; ++i) {
      auto* net = engine::GameObject::Create(names[i])->AddComponent<NetPlayerController>();
      net->SetIdentity(i == 0, i, i >= 2);  // Ann is the local human, Bob a remote one
      center->playerList.emplace_back(net);
    }
    feed = engine::GameObject::Create("Feed")->AddComponent<IngameMessageCenter>();
    feed->colorInfo = ColorInfo::Load("Colors/ColorInfo");
    feed->textMessage = feed->gameObject()->AddComponent<engine::Text>();
    // A step of zero length lets the new components run without using up any of the feed's display
    // time.
    engine::World::Get().Step(0);
  }
  void TearDown() override {
    Comp::MainGame::i18nManager = nullptr;
    FrameTest::TearDown();
  }
  // Takes the same notification route as a skill in a match. An absent victim list means the skill
  // names nobody, which differs from a list that is present but empty.
  void Send(Skill_ID skill, int user, std::optional<std::vector<int>> victims) {
    Zelvo::Notifications<SkillMessageData>::Invoke(UsedEvents::SendIngameSkillMessage,
                                                   SkillMessageData{skill, user, std::move(victims)});
  }
  // Rebuilds the markup expected around a player's name. Channels are cut, not rounded, and alpha
  // is written as FF whatever the colour holds; eight digits and the terminator fit the buffer for
  // channels from 0 to 1.
  std::string Tag(int p) const {
    const engine::Color c = feed->colorInfo->matchTeamColors[static_cast<std::size_t>(p)];
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X%02X%02XFF", static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                  static_cast<int>(c.b * 255));
    const std::string& name = center->playerList[static_cast<std::size_t>(p)]->gameObject()->Name();
    return std::string("<b><color=#") + hex + ">" + Zelvo::EscapeRichText(name) + "</color></b>";
  }
};

// Messages that involve Ann as user or victim have priority 2 and the rest 1. A green ball whose
// user is also its victim uses the self-shot text whoever fired it, with only the priority
// depending on Ann.
TEST_F(FeedTest, EachSkillPicksItsTextByWhoTheLocalPlayerIs) {
  const struct {
    Skill_ID skill;
    int user;
    std::optional<std::vector<int>> victims;
    const char* id;  // none: dropped
    int priority;
  } cases[] = {
      {Skill_ID::SPOOKY_HOWL, 1, std::vector<int>{0}, "MSG_HOWL_VICTIM", 2},
      {Skill_ID::SPOOKY_HOWL, 1, std::vector<int>{2}, "MSG_HOWL_OTHERS", 1},
      {Skill_ID::MEGA_FART, 0, std::vector<int>{3}, "MSG_FART_USER", 2},
      {Skill_ID::TURBO_CHARGE, 2, std::vector<int>{1, 0}, "MSG_CONGA_VICTIM", 2},
      {Skill_ID::GREEN_BALL, 2, std::vector<int>{2}, "MSG_BALL_SELFSHOT", 1},
      {Skill_ID::GREEN_BALL, 0, std::vector<int>{0}, "MSG_BALL_SELFSHOT", 2},
      {Skill_ID::GREEN_BALL, 3, std::nullopt, "MSG_BALL_OTHERS", 1},
      {Skill_ID::SUPER_GLORP, 3, std::nullopt, "MSG_WATERFALL", 1},
      {Skill_ID::FAKE_STICKBONE, 0, std::vector<int>{1}, "MSG_SUCCESS_USER", 2},
      {Skill_ID::FAKE_STICKBONE, 1, std::vector<int>{0}, nullptr, 0},
      {Skill_ID::WHISTLE, 0, std::vector<int>{1}, nullptr, 0},
      {Skill_ID::CAT, 0, std::nullopt, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id ? c.id : "dropped");
    // No frame runs inside the loop, so nothing leaves the queue and an accepted message must be
    // its new last entry.
    const std::size_t before = feed->Queue().size();
    Send(c.skill, c.user, c.victims);
    if (!c.id) {
      EXPECT_EQ(feed->Queue().size(), before);
      continue;
    }
    ASSERT_EQ(feed->Queue().size(), before + 1);
    std::string expected = *l10n->GetMessage(c.id);
    std::string victims;
    if (c.victims) {
      // Joining with " and " alone is enough because no row has more than two victims; {1, 0}
      // gives Bob's tag, then Ann's.
      for (std::size_t i = 0; i < c.victims->size(); ++i)
        victims += (i ? " and " : "") + Tag((*c.victims)[i]);
    }
    // A text lacking one of the placeholders is left as it is, since some messages name only the
    // user or only the victims.
    for (auto [what, with] : {std::pair<std::string, std::string>{"<winneruser>", Tag(c.user)}, {"<defeatedusers>", victims}})
      if (auto at = expected.find(what); at != std::string::npos) expected.replace(at, what.size(), with);
    EXPECT_EQ(feed->Queue().back().message, expected);
    EXPECT_EQ(feed->Queue().back().priority, c.priority);
  }
}

TEST_F(FeedTest, NamesAreInTheirTeamColourAndVictimsAreJoined) {
  // Three victims cover both separators: commas between the earlier names and "and" before the
  // last.
  Send(Skill_ID::MEGA_FART, 0, std::vector<int>{1, 2, 3});
  ASSERT_EQ(feed->Queue().size(), 1u);
  EXPECT_EQ(feed->Queue()[0].message,
            "Your mega fart knocked out " + Tag(1) + ", " + Tag(2) + " and " + Tag(3) + "!");
  Send(Skill_ID::MEGA_FART, 1, std::vector<int>{2, 3});
  EXPECT_EQ(feed->Queue()[1].message, Tag(1) + "'s mega fart knocked out " + Tag(2) + " and " + Tag(3) + "!");
  Send(Skill_ID::MEGA_FART, 1, std::vector<int>{2});
  EXPECT_EQ(feed->Queue()[2].message, Tag(1) + "'s mega fart knocked out " + Tag(2) + "!");
}

// A name is shown as written: its markup opens no tag in every client's
// feed, and a placeholder in it is not filled in.
TEST_F(FeedTest, ANameHoldingMarkupOrAPlaceholderIsShownAsWritten) {
  const struct {
    const char* user;
    const char* victim;
  } cases[] = {
      {"<color=#FF0000FF>Evil</color>", "Cid"},
      {"Bob</color></b><size=300>", "<b>Cid</b>"},
      {"<defeatedusers>", "Cid"},
      {"Bob", "<winneruser>"},
      {"<defeatedusers><color=red>", "<winneruser></b>"},
  };
  // Names are set before sending because the message is composed at that moment. Swapping
  // placeholders between user and victim would expose a second substitution pass in either order.
  for (const auto& c : cases) {
    center->playerList[1]->gameObject()->SetName(c.user);
    center->playerList[2]->gameObject()->SetName(c.victim);
    Send(Skill_ID::SPOOKY_HOWL, 1, std::vector<int>{2});
    ASSERT_FALSE(feed->Queue().empty());
    const std::string& message = feed->Queue().back().message;
    EXPECT_EQ(message, Tag(1) + "'s howl scared " + Tag(2) + "!") << c.user << " / " << c.victim;
    // The only tags left are the name tags' own.
    std::size_t tags = 0;
    // An escaped bracket is followed by these three bytes and isn't counted. Each of the two names
    // brings four real tags, two opening and two closing, hence 8.
    for (std::size_t at = message.find('<'); at != std::string::npos; at = message.find('<', at + 1))
      tags += message.compare(at + 1, 3, "\xE2\x80\x8B") != 0;
    EXPECT_EQ(tags, 8u) << message;
  }
}

TEST_F(FeedTest, TheColourDigitsAreTruncatedUpperCaseHex) {
  // Works on a copy so the colour change doesn't reach the loaded object.
  feed->colorInfo = std::make_shared<ColorInfo>(*feed->colorInfo);
  // Half of 255 is 127.5, which is cut to 127 and printed as 7F. The alpha of 0.2 must not show in
  // the result.
  feed->colorInfo->matchTeamColors[1] = engine::Color(1.0f, 0.5f, 0.0f, 0.2f);
  Send(Skill_ID::SUPER_GLORP, 1, std::nullopt);
  ASSERT_EQ(feed->Queue().size(), 1u);
  EXPECT_NE(feed->Queue()[0].message.find("<color=#FF7F00FF>Bob</color>"), std::string::npos);
}

TEST_F(FeedTest, TheHighestPriorityThatWaitedLittleEnoughIsShownNext) {
  feed->minTime = 1;
  feed->maxTime = 3;
  feed->timeToRemoveFromQueue = 1.2f;
  feed->timeDelayBetweenMessages = 0.5f;
  Send(Skill_ID::SUPER_GLORP, 3, std::nullopt);  // priority 1
  Frame(0.1f);
  EXPECT_TRUE(feed->ShowingMessage());
  const std::string first = feed->textMessage->text;
  // Together with the first frame this is about 2.6 seconds, short of the 3 second maximum; ten
  // more frames pass it.
  Frames(25, 0.1f);  // nothing waits: stays until maxTime
  EXPECT_EQ(feed->textMessage->text, first);
  EXPECT_TRUE(feed->ShowingMessage());
  Frames(10, 0.1f);
  EXPECT_FALSE(feed->ShowingMessage());

  // One second outlasts the 0.5 second gap, so the next message doesn't have to wait.
  Frames(10, 0.1f);
  Send(Skill_ID::SUPER_GLORP, 2, std::nullopt);  // shown at once
  Frame(0.1f);
  ASSERT_TRUE(feed->ShowingMessage());
  // By the time a choice is made this one has waited about 1.8 seconds, beyond the 1.2 allowed,
  // while the two howls have waited about 0.3.
  Send(Skill_ID::SUPER_GLORP, 3, std::nullopt);                 // 1, goes stale
  Frames(15, 0.1f);                                             // minTime: hides, gap
  Send(Skill_ID::SPOOKY_HOWL, 1, std::vector<int>{2});           // 1, fresh
  Send(Skill_ID::SPOOKY_HOWL, 1, std::vector<int>{0});           // 2, fresh
  Frames(3, 0.1f);                                              // the gap ends
  ASSERT_TRUE(feed->ShowingMessage());
  EXPECT_NE(feed->textMessage->text.find("scared <b><color=#"), std::string::npos);
  EXPECT_NE(feed->textMessage->text.find(">Ann<"), std::string::npos) << "the local player's message first";
  ASSERT_EQ(feed->Queue().size(), 1u) << "the stale one was dropped";
  EXPECT_NE(feed->Queue()[0].message.find(">Cid<"), std::string::npos);
}

TEST_F(FeedTest, TheSearchingTextPutsInTheNameOfTheMatchsArena) {
  // The object stays inactive until the text and both ids are set, so activation finds them ready.
  auto Label = [](const char* textId, const char* placeholder) {
    engine::GameObject* go = engine::GameObject::Create("Searching");
    go->SetActive(false);
    go->AddComponent<engine::Text>()->text = "as authored";
    auto* searching = go->AddComponent<SearchingMapText>();
    searching->_textID = textId;
    searching->textToReplace = placeholder;
    go->SetActive(true);
    return go->GetComponent<engine::Text>();
  };
  // The scene is registered before it is selected, and the selection is asserted because the
  // substituted name depends on it.
  engine::World::Get().AddSceneToBuild("Gameplayv7", [](engine::Scene&) {});
  ASSERT_TRUE(ScenesNames::SetGameplay("Gameplayv7"));
  // The map's id has no text: the id itself goes in.
  EXPECT_EQ(Label("MSG_WATERFALL", "<winneruser>")->text, "VANILLA_SQUARE let loose a super glorp!");
  EXPECT_EQ(Label("NO_SUCH_TEXT", "<winneruser>")->text, "as authored");
}

}  // namespace
