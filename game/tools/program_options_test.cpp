/*
 * Checks what the glorp command line accepts and refuses by handing argument lists straight to
 * ParseProgramOptions, without starting the program. The tests are largely tables: a row pairs an
 * argument list with the expected fields, run limits or error text, and a loop parses the row and
 * compares. A refused line gives no options and a message; an accepted line gives options, which
 * LimitsOf can turn into the limits of the run. Later tests cover how a mode is chosen when none
 * is named and which options go with which mode. Messages are compared as text, so rewording one
 * in the parser means changing it here too.
 */
#include "game/tools/program_options.h"

#include <gtest/gtest.h>

namespace GameRun {
namespace {

// Lets the tests pass a braced list of literals directly. The views point at string literals,
// which live for the whole program, so nothing dangles once the temporary vector is gone.
ParsedOptions Parse(std::vector<std::string_view> args) { return ParseProgramOptions(args); }

// Several rows sit just outside a range: 946080001 is one frame over kMaxFrames, 31536000.5 is
// half a second over kMaxSeconds, and 4294967296 is one more than 32 bits hold. The twenty-digit
// frame count does not even fit in 64 bits, so it must be refused rather than wrap. Likewise a
// seed of -1 must not wrap to 4294967295, which would be a valid seed.
TEST(ProgramOptions, BadLimitsAreRefusedWithTheReason) {
  const struct {
    std::vector<std::string_view> args;
    // A fragment of the message, not the whole. The first row for an option's value spells out the
    // allowed range, and the rows after it give only the tail that quotes the bad value.
    std::string error;
  } cases[] = {
      {{"--frames", "-5"}, "--frames needs a whole number of frames from 0 to 946080000 (0: until stopped), not \"-5\""},
      {{"--frames", "0x10"}, "not \"0x10\""},
      {{"--frames", "1e3"}, "not \"1e3\""},
      {{"--frames", "nan"}, "not \"nan\""},
      {{"--frames", "2.5"}, "not \"2.5\""},
      {{"--frames", "+7"}, "not \"+7\""},
      {{"--frames", "99999999999999999999"}, "not \"99999999999999999999\""},
      {{"--frames", "946080001"}, "not \"946080001\""},
      {{"--seconds", "-2"}, "--seconds needs a number of seconds above 0 and up to 31536000, not \"-2\""},
      {{"--seconds", "nan"}, "not \"nan\""},
      {{"--seconds", "inf"}, "not \"inf\""},
      {{"--seconds", "1e30"}, "not \"1e30\""},
      {{"--seconds", "0"}, "not \"0\""},
      {{"--seconds", "."}, "not \".\""},
      {{"--seconds", "31536000.5"}, "not \"31536000.5\""},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295, not \"-1\""},
      {{"--seed", "4294967296"}, "not \"4294967296\""},
      {{"--seed", "0x10"}, "not \"0x10\""},
      {{"--rivals-match", "--fast", "--realtime"}, "--fast and --realtime cannot both be given"},
      {{"--skill-demo", "BARK"},
       "--skill-demo needs a skill, one of WHISTLE, FAKE_STICKBONE, SUPER_GLORP, SPOOKY_HOWL, MEGA_FART, "
       "TURBO_CHARGE, CAT, GREEN_BALL or its number 0 to 7, not \"BARK\""},
      {{"--skill-demo", "8"}, "not \"8\""},
      {{"--skill-demo", "turbo_charge"}, "not \"turbo_charge\""},
      {{"--skill-demo", "-1"}, "not \"-1\""},
      {{"--skill-demo", "05x"}, "not \"05x\""},
      {{"--skill-demo", "100"}, "not \"100\""},
      {{"--skill-demo", ""}, "not \"\""},
      {{"--skill-demo", "CAT", "--seed", "3"}, "--seed goes with --match, --rivals-match or --first-day"},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = Parse(c.args);
    // The expected text is streamed so that a failure tells which row of the table it came from.
    EXPECT_FALSE(parsed.options) << c.error;
    // The program name in front is checked on its own, because the fragments in the table leave it
    // out.
    EXPECT_TRUE(parsed.error.starts_with("glorp: ")) << parsed.error;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

TEST(ProgramOptions, AMissingValueIsReportedAsMissing) {
  for (std::string_view option : {"--frames", "--seconds", "--data-dir", "--touch-script", "--bake-arena",
                                  "--arena-view", "--seed", "--picture", "--skill-demo", "--scene"}) {
    // The option is tried at the end of the line and again with --trace after it. The second form
    // shows that a following option is not swallowed as the value; otherwise --data-dir would take
    // a folder called "--trace". By contrast, "-5" after --frames is read as a value and refused
    // for its form.
    for (const auto& args : {std::vector<std::string_view>{option}, std::vector<std::string_view>{option, "--trace"}}) {
      const ParsedOptions parsed = Parse(args);
      EXPECT_FALSE(parsed.options);
      // An exact comparison: the missing value is what gets reported, even where --trace would not
      // go with the option, as with --seed.
      EXPECT_EQ(parsed.error, "glorp: " + std::string(option) + " needs a value");
    }
  }
  EXPECT_EQ(Parse({"--faster"}).error, "glorp: unknown option \"--faster\"");
}

TEST(ProgramOptions, EachLimitHoldsWhateverItsPlace) {
  const struct {
    std::vector<std::string_view> args;
    // The limits expected from LimitsOf, where -1 means that this limit does not apply.
    std::int64_t frames;
    double seconds;
  } cases[] = {
      {{}, 150, -1},
      {{"--frames", "10"}, 10, -1},
      {{"--frames", "0"}, -1, -1},  // until stopped
      {{"--seconds", "2"}, -1, 2},  // the default frame count gives way
      {{"--seconds", "2.5", "--frames", "10"}, 10, 2.5},
      {{"--frames", "10", "--seconds", "2.5"}, 10, 2.5},
      {{"--frames", "0", "--seconds", ".5"}, -1, 0.5},
      {{"--frames", "007"}, 7, -1},
  };
  for (const auto& c : cases) {
    const ParsedOptions parsed = Parse(c.args);
    // ASSERT rather than EXPECT, because the next line dereferences the optional, which is
    // undefined when the line was refused.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const RunLimits limits = LimitsOf(*parsed.options);
    // A frame count of 0 comes out as -1 and not as the default of 150, so "given as 0" and "not
    // given" have to stay distinct up to LimitsOf.
    EXPECT_EQ(limits.maxFrames, c.frames);
    // Exact equality of doubles works here because 2, 2.5 and 0.5 have exact binary forms. A row
    // with a value such as 0.1 would depend on how the parser rounds.
    EXPECT_EQ(limits.maxSeconds, c.seconds);
  }
}

TEST(ProgramOptions, FlagsAndValues) {
  const ParsedOptions parsed = Parse({"--data-dir", "/tmp/d", "--touch-script", "s.txt", "--trace-input"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const ProgramOptions& o = *parsed.options;
  EXPECT_TRUE(o.traceInput);
  // Options that were not named stay off. Neither match nor boot is set either, since
  // --touch-script is a mode in its own right and stops the main job from being chosen.
  EXPECT_FALSE(o.soundDemo || o.dogDemo || o.accountDemo || o.arenaDemo || o.shopDemo || o.help || o.record ||
               o.match || o.boot);
  EXPECT_EQ(o.dataDir, std::filesystem::path("/tmp/d"));
  EXPECT_EQ(o.touchScript, "s.txt");
  const ParsedOptions boot = Parse({"--realtime", "--trace", "--boot"});
  ASSERT_TRUE(boot.options) << boot.error;
  EXPECT_TRUE(boot.options->realTime && boot.options->trace && boot.options->boot);
  EXPECT_TRUE(Parse({"--record", "--data-dir", "/tmp/d"}).options->record);
  EXPECT_TRUE(Parse({"--version"}).options->version);
  EXPECT_TRUE(Parse({"-h"}).options->help);
  EXPECT_TRUE(Parse({"--dog-demo"}).options->dogDemo);
  const ParsedOptions match = Parse({"--rivals-match", "--seed", "4294967295", "--autoplay", "--picture", "m.png"});
  ASSERT_TRUE(match.options) << match.error;
  EXPECT_TRUE(match.options->rivalsMatch);
  // The largest seed that fits in 32 bits, the accepted neighbour of the 4294967296 refused above.
  EXPECT_EQ(match.options->seed, 4294967295u);
  EXPECT_TRUE(match.options->autoplay);
  EXPECT_EQ(match.options->picture, std::filesystem::path("m.png"));
  // Without --seed the field stays empty instead of becoming 0, so the run can tell that it has to
  // draw one.
  EXPECT_FALSE(Parse({"--rivals-match"}).options->seed.has_value());
  EXPECT_EQ(Parse({"--bake-arena", "Backyard"}).options->bakeArena, "Backyard");
  EXPECT_EQ(Parse({"--arena-view", "Backyard"}).options->viewArena, "Backyard");
  const ParsedOptions arena = Parse({"--arena-demo", "--touch-script", "walk.txt"});
  ASSERT_TRUE(arena.options) << arena.error;
  EXPECT_TRUE(arena.options->arenaDemo);
  EXPECT_EQ(arena.options->touchScript, "walk.txt");
  EXPECT_TRUE(Parse({"--shop-demo"}).options->shopDemo);
  EXPECT_TRUE(Parse({"--shop-screen-demo"}).options->shopScreenDemo);
  EXPECT_TRUE(Parse({"--gift-demo"}).options->giftDemo);
  // The feeding demonstration: food unless water is named.
  EXPECT_EQ(Parse({"--feed-demo"}).options->feedDemo, "food");
  EXPECT_EQ(Parse({"--feed-demo", "water"}).options->feedDemo, "water");
  // The value of --feed-demo is optional, so the parser has to look ahead: --data-dir is left to
  // be read as an option and the food default stands.
  EXPECT_EQ(Parse({"--feed-demo", "--data-dir", "d"}).options->feedDemo, "food");
  const ParsedOptions soup = Parse({"--feed-demo", "soup"});
  EXPECT_FALSE(soup.options);
  // A following word that is not an option does count as the value, so a wrong one is refused
  // instead of falling back to food.
  EXPECT_EQ(soup.error, "glorp: --feed-demo takes food or water, not \"soup\"");
  // The care demonstration: one activity, feels minigame or the feelings
  // tutorial by name, which it needs.
  EXPECT_EQ(Parse({"--care-demo", "wash"}).options->careDemo, "wash");
  EXPECT_EQ(Parse({"--care-demo", "exercise"}).options->careDemo, "exercise");
  EXPECT_EQ(Parse({"--care-demo", "stick"}).options->careDemo, "stick");
  EXPECT_EQ(Parse({"--care-demo", "feelings"}).options->careDemo, "feelings");
  EXPECT_EQ(Parse({"--tutorial-demo", "gameplay"}).options->tutorialDemo, "gameplay");
  EXPECT_FALSE(Parse({"--tutorial-demo", "cooking"}).options);
  // Unlike --feed-demo, this option has no default, so leaving its value out refuses the line.
  EXPECT_FALSE(Parse({"--tutorial-demo"}).options);
  EXPECT_FALSE(Parse({"--feels-demo", "stick"}).options);  // folded into --care-demo
  EXPECT_EQ(Parse({"--care-demo", "soup"}).error,
            "glorp: --care-demo takes wash, exercise, pet, love, bone, stick, whistle or feelings, not \"soup\"");
  EXPECT_FALSE(Parse({"--care-demo"}).options);
  const ParsedOptions whole = Parse({"--match", "--picture", "floor.png"});
  ASSERT_TRUE(whole.options) << whole.error;
  EXPECT_TRUE(whole.options->match);
  EXPECT_EQ(whole.options->picture, std::filesystem::path("floor.png"));
  EXPECT_FALSE(Parse({"--record", "--picture", "floor.png"}).options);  // only with a match
  // --picture does go with --match, so the refusal here comes from the missing file name alone.
  EXPECT_FALSE(Parse({"--match", "--picture"}).options);
}

// With no mode named glorp plays the main job; the boot run's own options
// name the boot run.
TEST(ProgramOptions, TheSkillDemoTakesASkillByItsIdNameOrNumber) {
  // A number is the skill's place in the list that the error message prints, counted from 0:
  // WHISTLE is 0, TURBO_CHARGE is 5 and GREEN_BALL is 7. "05" is read as decimal 5, so a leading
  // zero is harmless.
  const struct {
    std::string_view text;
    Skill_ID skill;
  } cases[] = {{"TURBO_CHARGE", Skill_ID::TURBO_CHARGE}, {"5", Skill_ID::TURBO_CHARGE}, {"05", Skill_ID::TURBO_CHARGE},
               {"WHISTLE", Skill_ID::WHISTLE},           {"0", Skill_ID::WHISTLE},      {"CAT", Skill_ID::CAT},
               {"7", Skill_ID::GREEN_BALL}};
  for (const auto& c : cases) {
    const ParsedOptions parsed = Parse({"--skill-demo", c.text});
    ASSERT_TRUE(parsed.options) << parsed.error;
    // Compares the optional with a plain value, so an unset skillDemo fails the check as well.
    EXPECT_EQ(parsed.options->skillDemo, c.skill) << c.text;
    EXPECT_FALSE(parsed.options->match) << "a mode of its own";
  }
}

TEST(ProgramOptions, TheMainJobUnlessAModeIsNamed) {
  const struct {
    std::vector<std::string_view> args;
    // At most one of the two is true in a row. Both are false when another mode, or --help, takes
    // the line.
    bool match, boot;
  } cases[] = {
      {{}, true, false},
      {{"--seed", "7", "--realtime", "--picture", "m.png"}, true, false},
      {{"--walk", "--data-dir", "/tmp/d"}, true, false},
      {{"--server", "127.0.0.1:9"}, true, false},
      {{"--match", "--seconds", "20"}, true, false},
      {{"--seconds", "20", "--seed", "5"}, true, false},  // the match's own option names it
      {{"--boot"}, false, true},
      {{"--frames", "5"}, false, true},
      {{"--seconds", "2"}, false, true},
      {{"--trace", "--realtime"}, false, true},
      {{"--scene", "TestDebugTools"}, false, true},
      {{"--record"}, false, false},
      {{"--rivals-match", "--seed", "3"}, false, false},
      {{"--help"}, false, false},
  };
  // Without a named mode the options decide. --seconds fits both the match and the boot run: alone
  // it gives the boot run, but with --seed, which the boot run does not take, it gives the match.
  for (const auto& c : cases) {
    const ParsedOptions parsed = Parse(c.args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    // The label guards the first row, whose list is empty and has no element 0 to print.
    EXPECT_EQ(parsed.options->match, c.match) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(parsed.options->boot, c.boot) << (c.args.empty() ? "(none)" : c.args[0]);
  }
  const ParsedOptions main = Parse({"--seed", "0", "--fast", "--walk"});
  ASSERT_TRUE(main.options) << main.error;
  // A seed of 0 is a real seed, distinct from none given.
  EXPECT_EQ(main.options->seed, 0u);
  EXPECT_TRUE(main.options->fast && main.options->walk && !main.options->realTime);

  const struct {
    std::vector<std::string_view> args;
    // Again only a fragment, so some rows stop before the part that names the mode in force.
    std::string error;
  } refused[] = {
      {{"--boot", "--seed", "1"}, "--seed goes with --match, --rivals-match or --first-day"},
      {{"--record", "--fast"}, "--fast goes with --match or --rivals-match"},
      {{"--boot", "--picture", "m.png"}, "--picture goes with --match or --rivals-match"},
      {{"--rivals-match", "--walk"}, "--walk goes with --match"},
      {{"--walk", "--autoplay"}, "--walk and --autoplay cannot both be given"},
      {{"--match", "--boot"}, "two modes at once: --match and --boot; give one"},
      {{"--match", "--skill-demo", "CAT"}, "two modes at once: --match and --skill-demo"},
      {{"--match", "--match-demo"}, "two modes at once: --match and --match-demo"},
      {{"--trace", "--picture", "m.png"}, "--trace goes with --boot, not with --match"},
      {{"--seed", "7", "--fast", "--realtime"}, "--fast and --realtime cannot both be given"},
  };
  // In the row with --trace and --picture no mode is named. --picture picks the match, and --trace
  // is then refused against it, so a match option outweighs a boot option when the mode is
  // inferred.
  for (const auto& c : refused) {
    const ParsedOptions parsed = Parse(c.args);
    EXPECT_FALSE(parsed.options) << c.error;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
}

// One table says which options each mode takes; every other pairing is
// refused, naming the option and the mode.
TEST(ProgramOptions, AnOptionOutsideItsModesIsRefusedByName) {
  const struct {
    std::vector<std::string_view> args;
    // The whole message without its "glorp: " prefix, mode in force included. Where no mode is
    // named, as with --forge alone, the message names --match, the mode that was inferred.
    std::string error;
  } refused[] = {
      {{"--frames", "5", "--seed", "1"}, "--frames goes with --boot, not with --match"},
      {{"--match", "--frames", "5"}, "--frames goes with --boot, not with --match"},
      {{"--forge"}, "--forge goes with --match-demo, not with --match"},
      {{"--until-handover", "--boot"}, "--until-handover goes with --match-demo, not with --boot"},
      {{"--boot", "--counts-after", "2"}, "--counts-after goes with --match-demo, not with --boot"},
      {{"--sound-demo", "--touch-script", "t.txt"},
       "--touch-script goes with --touch-script or --arena-demo, not with --sound-demo"},
      {{"--arena-demo", "--trace-input"}, "--trace-input goes with --touch-script, not with --arena-demo"},
      {{"--dog-demo", "--server", "127.0.0.1:9"}, "--server goes with --match, --boot or --match-demo, not with --dog-demo"},
      {{"--rivals-match", "--seconds", "3"}, "--seconds goes with --match or --boot, not with --rivals-match"},
      {{"--match-demo", "--seed", "3"}, "--seed goes with --match, --rivals-match or --first-day, not with --match-demo"},
      {{"--skill-demo", "CAT", "--realtime"}, "--realtime goes with --match, --rivals-match or --boot, not with --skill-demo"},
      {{"--record", "--trace"}, "--trace goes with --boot, not with --record"},
      {{"--match", "--scene", "MainMenu"}, "--scene goes with --boot, not with --match"},
      {{"--shop-demo", "--autoplay"}, "--autoplay goes with --match or --rivals-match, not with --shop-demo"},
      {{"--sound-demo", "--dog-demo"}, "two modes at once: --sound-demo and --dog-demo; give one"},
      {{"--first-day", "--walk"}, "--walk goes with --match, not with --first-day"},
      {{"--record", "--touch-script", "t.txt"},
       "--touch-script goes with --touch-script or --arena-demo, not with --record"},
  };
  for (const auto& c : refused) {
    const ParsedOptions parsed = Parse(c.args);
    EXPECT_FALSE(parsed.options) << c.error;
    // --touch-script is both a mode and an option of --arena-demo. Next to --sound-demo or
    // --record it is treated as a misplaced option, so the message is not the one about two modes
    // at once.
    EXPECT_EQ(parsed.error, "glorp: " + c.error);
  }
  // What each mode does take.
  for (const std::vector<std::string_view>& args : std::vector<std::vector<std::string_view>>{
           {"--match-demo", "--server", "127.0.0.1:9", "--counts-after", "0", "--forge", "--until-handover"},
           {"--boot", "--frames", "5", "--seconds", "1", "--trace", "--realtime", "--server", "127.0.0.1:9",
            "--scene", "MainMenu"},
           {"--seed", "1", "--walk", "--seconds", "9", "--picture", "p.png", "--realtime", "--server", "h:1"},
           {"--rivals-match", "--seed", "1", "--autoplay", "--fast", "--picture", "p.png"},
           {"--arena-demo", "--touch-script", "t.txt", "--data-dir", "/tmp/d"},
           {"--touch-script", "t.txt", "--trace-input"},
           {"--sound-demo", "--data-dir", "/tmp/d"},
           {"--first-day", "--seed", "5", "--data-dir", "/tmp/d"},
       }) {
    // These rows guard against a table that is too strict. The row starting with --seed names no
    // mode and relies on the main job being inferred.
    const ParsedOptions parsed = Parse(args);
    EXPECT_TRUE(parsed.options) << args[0] << ": " << parsed.error;
  }
}

}  // namespace
}  // namespace GameRun
