/*
 * Turns the command line into a checked set of options, works out a run's frame and time limits
 * from them, and holds the help text. The arguments are read in one pass that converts each value
 * as it meets it and stops at the first problem, giving a message instead of options. Once the
 * pass is over, a single mode is settled, chosen by rule if none was named, and the options as
 * written are checked against a table of the modes that take them. A new option therefore touches
 * the parse chain and the help text, plus the option table if only some modes take it and the mode
 * table if it is a mode itself.
 */
#include "game/tools/program_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/care/demo/care_demo.h"
#include "game/tutorial/demo/tutorial_demo.h"

namespace GameRun {

namespace {

// True only for a non-empty run of the characters 0 to 9, so a sign, a space, a point or an
// exponent fails. The numeric options call this before converting, which lets them report "-5" or
// "12x" as a bad value rather than read part of it.
bool AllDigits(std::string_view text) {
  // Without this the loop would run zero times and an empty text would count as a number.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits, at most one point with digits on at least one side.
bool PlainDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  // No point at all: the text has to be a plain whole number, and an empty text is refused by
  // AllDigits.
  if (point == std::string_view::npos) return AllDigits(text);
  // The split is at the first point, so a second one lands in the fraction and fails there:
  // "1.2.3" gives "1" and "2.3".
  const std::string_view whole = text.substr(0, point), fraction = text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  // An empty side is accepted here because the line above has ruled out both being empty: "5." and
  // ".5" pass, "." does not.
  return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction));
}

// Used to show the user's own text in a refusal, so that an empty or blank value is still visible
// between the quotes.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A skill's id name, exactly as written (TURBO_CHARGE), or its number.
std::optional<Skill_ID> SkillNamed(std::string_view text) {
  // Two digits at most keep std::stoi from overflowing and throwing. Whether the number is a skill
  // is left to SkillIdFromInt, whose answer is returned as it is; "123" skips this line, matches
  // no name below and ends as nullopt.
  if (AllDigits(text) && text.size() <= 2) return SkillIdFromInt(std::stoi(std::string(text)));
  // The comparison is exact and case-sensitive, so "turbo_charge" does not find TURBO_CHARGE.
  for (int id = 0; id < kSkillIdCount; ++id)
    if (SkillIdName(static_cast<Skill_ID>(id)) == text) return static_cast<Skill_ID>(id);
  return std::nullopt;
}

// Joins the names in id order with ", " for the --skill-demo refusal. It walks the same range as
// SkillNamed, so the message lists the names that the lookup accepts.
std::string SkillNames() {
  std::string names;
  for (int id = 0; id < kSkillIdCount; ++id)
    names += (id ? ", " : "") + std::string(SkillIdName(static_cast<Skill_ID>(id)));
  return names;
}


// Which modes each option goes with: one row an option, every mode taking
// an option that has no row or an empty list (the modes themselves, and
// --data-dir and --help).
struct OptionRow {
  std::string_view option;
  std::vector<std::string_view> modes;
};
const std::vector<OptionRow>& OptionTable() {
  // Built on the first call and kept for the rest of the program, which is why RowOf can hand out
  // pointers into it. The views point at string literals, so they stay valid too.
  static const std::vector<OptionRow> table = {
      {"--seed", {"--match", "--rivals-match", "--first-day"}},
      {"--fast", {"--match", "--rivals-match"}},
      {"--picture", {"--match", "--rivals-match"}},
      {"--autoplay", {"--match", "--rivals-match"}},
      {"--realtime", {"--match", "--rivals-match", "--boot"}},
      {"--walk", {"--match"}},
      {"--seconds", {"--match", "--boot"}},
      {"--server", {"--match", "--boot", "--match-demo"}},
      {"--frames", {"--boot"}},
      {"--trace", {"--boot"}},
      {"--scene", {"--boot"}},
      {"--touch-script", {"--touch-script", "--arena-demo"}},
      {"--trace-input", {"--touch-script"}},
      {"--counts-after", {"--match-demo"}},
      {"--forge", {"--match-demo"}},
      {"--until-handover", {"--match-demo"}},
  };
  return table;
}

// Returns null for an option without a row, which the caller reads as "every mode takes it". An
// option meant for some modes only must therefore have a row here, or it is accepted everywhere
// without a word.
const OptionRow* RowOf(std::string_view option) {
  for (const OptionRow& row : OptionTable())
    if (row.option == option) return &row;
  return nullptr;
}

// "--a", "--a or --b", "--a, --b or --c".
std::string Listed(const std::vector<std::string_view>& names) {
  // The separator is chosen before each name: nothing before the first, " or " before the last, ",
  // " in between. The first test wins for a single name, where i is both first and last, so
  // "--boot" alone gets no " or ".
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return text;
}

// The modes, each named by its option.
struct ModeRow {
  std::string_view option;
  bool (*given)(const ProgramOptions&);
};
// The order here, not the order on the command line, decides which modes a "two modes at once"
// refusal names first: "--boot --match" is reported as --match and --boot. The arena rows treat an
// empty name as not given, which holds because the parser refuses empty values for them.
constexpr ModeRow kModes[] = {
    {"--match", [](const ProgramOptions& o) { return o.match; }},
    {"--boot", [](const ProgramOptions& o) { return o.boot; }},
    {"--rivals-match", [](const ProgramOptions& o) { return o.rivalsMatch; }},
    {"--skill-demo", [](const ProgramOptions& o) { return o.skillDemo.has_value(); }},
    {"--match-demo", [](const ProgramOptions& o) { return o.matchDemo; }},
    {"--arena-demo", [](const ProgramOptions& o) { return o.arenaDemo; }},
    {"--sound-demo", [](const ProgramOptions& o) { return o.soundDemo; }},
    {"--dog-demo", [](const ProgramOptions& o) { return o.dogDemo; }},
    {"--record", [](const ProgramOptions& o) { return o.record; }},
    {"--account-demo", [](const ProgramOptions& o) { return o.accountDemo; }},
    {"--intro-demo", [](const ProgramOptions& o) { return o.introDemo; }},
    {"--shop-demo", [](const ProgramOptions& o) { return o.shopDemo; }},
    {"--home-demo", [](const ProgramOptions& o) { return o.homeDemo; }},
    {"--feed-demo", [](const ProgramOptions& o) { return o.feedDemo.has_value(); }},
    {"--gift-demo", [](const ProgramOptions& o) { return o.giftDemo; }},
    {"--shelter-demo", [](const ProgramOptions& o) { return o.shelterDemo; }},
    {"--upgrade-demo", [](const ProgramOptions& o) { return o.upgradeDemo; }},
    {"--shop-screen-demo", [](const ProgramOptions& o) { return o.shopScreenDemo; }},
    {"--care-demo", [](const ProgramOptions& o) { return o.careDemo.has_value(); }},
    {"--tutorial-demo", [](const ProgramOptions& o) { return o.tutorialDemo.has_value(); }},
    {"--first-day", [](const ProgramOptions& o) { return o.firstDay; }},
    {"--bake-arena", [](const ProgramOptions& o) { return !o.bakeArena.empty(); }},
    {"--arena-view", [](const ProgramOptions& o) { return !o.viewArena.empty(); }},
};
}  // namespace

// Returns either the options with an empty message, or no options and a message. Work goes in a
// fixed order: read every argument, refuse clashing pairs, leave early for help or version, settle
// the mode, then check each option against it. Texts and paths are copied into the options. An
// option given twice keeps its last value, so "--seed 1 --seed 2" runs with 2.
ParsedOptions ParseProgramOptions(const std::vector<std::string_view>& args) {
  ProgramOptions o;
  auto refuse = [](std::string why) { return ParsedOptions{std::nullopt, "glorp: " + std::move(why)}; };
  // Holds options only, since value() steps over the arguments it consumes. The check against the
  // mode at the end relies on that, as a value such as a folder name must not be looked up as an
  // option.
  std::vector<std::string_view> given;  // every option, as written
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    given.push_back(arg);
    // The next argument as this option's value; none when the line ends or
    // another option follows.
    auto value = [&]() -> std::optional<std::string_view> {
      // The index does not move when there is no value, so the option that follows is still parsed
      // in its own right. Only a double dash marks an option here: in "--frames -5" the "-5" is
      // taken as the value and then refused as not a number.
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) return std::nullopt;
      // Leaves i on the value, and the loop's own ++i then goes on to the argument after it.
      return args[++i];
    };
    auto missing = [&] { return refuse(std::string(arg) + " needs a value"); };

    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--frames") {
      const auto text = value();
      if (!text) return missing();
      std::int64_t n = -1;
      // Ten digits always fit in the 64-bit n, so the conversion below cannot overflow and its
      // result needs no check. The length counts leading zeros as well.
      const bool digits = AllDigits(*text) && text->size() <= 10;
      if (digits) std::from_chars(text->data(), text->data() + text->size(), n);
      // Zero passes on purpose, as it means running until stopped; LimitsOf gives it that special
      // treatment.
      if (!digits || n > kMaxFrames)
        return refuse("--frames needs a whole number of frames from 0 to " + std::to_string(kMaxFrames) +
                      " (0: until stopped), not " + Quoted(*text));
      o.frames = n;
    } else if (arg == "--seconds") {
      const auto text = value();
      if (!text) return missing();
      double s = 0;
      // PlainDecimal shuts out forms that from_chars would otherwise read, such as "1e3", "inf"
      // and "nan".
      const bool plain = PlainDecimal(*text) && text->size() <= 32;
      if (plain) std::from_chars(text->data(), text->data() + text->size(), s);
      // Unlike --frames, zero is refused here, so "0" and "0.0" both end in the message. A value
      // of exactly kMaxSeconds is accepted.
      if (!plain || !std::isfinite(s) || s <= 0 || s > kMaxSeconds)
        return refuse("--seconds needs a number of seconds above 0 and up to " +
                      std::to_string(static_cast<long long>(kMaxSeconds)) + ", not " + Quoted(*text));
      o.seconds = s;
    } else if (arg == "--realtime") {
      o.realTime = true;
    } else if (arg == "--data-dir") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      o.dataDir = std::filesystem::path(*text);
    } else if (arg == "--touch-script") {
      const auto text = value();
      // An empty text has to be refused, because later on an empty o.touchScript stands for the
      // option not being given.
      if (!text || text->empty()) return missing();
      o.touchScript = std::string(*text);
    } else if (arg == "--trace-input") {
      o.traceInput = true;
    } else if (arg == "--sound-demo") {
      o.soundDemo = true;
    } else if (arg == "--dog-demo") {
      o.dogDemo = true;
    } else if (arg == "--trace") {
      o.trace = true;
    } else if (arg == "--record") {
      o.record = true;
    } else if (arg == "--account-demo") {
      o.accountDemo = true;
    } else if (arg == "--intro-demo") {
      o.introDemo = true;
    } else if (arg == "--arena-demo") {
      o.arenaDemo = true;
    } else if (arg == "--rivals-match") {
      o.rivalsMatch = true;
    } else if (arg == "--skill-demo") {
      const auto text = value();
      if (!text) return missing();
      o.skillDemo = SkillNamed(*text);
      if (!o.skillDemo)
        return refuse("--skill-demo needs a skill, one of " + SkillNames() + " or its number 0 to " +
                      std::to_string(kSkillIdCount - 1) + ", not " + Quoted(*text));
    } else if (arg == "--seed") {
      const auto text = value();
      if (!text) return missing();
      std::uint32_t n = 0;
      // Ten digits can exceed 32 bits, so the result of from_chars matters here: 4294967295 is
      // stored, while 4294967296 comes back out of range and is refused.
      const bool digits = AllDigits(*text) && !text->empty() && text->size() <= 10 &&
                          std::from_chars(text->data(), text->data() + text->size(), n).ec == std::errc();
      if (!digits) return refuse("--seed needs a whole number from 0 to 4294967295, not " + Quoted(*text));
      o.seed = n;
    } else if (arg == "--fast") {
      o.fast = true;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--walk") {
      o.walk = true;
    } else if (arg == "--boot") {
      o.boot = true;
    } else if (arg == "--scene") {
      const auto text = value();
      // The choice of a default mode reads an empty o.scene as no scene given, so an empty name
      // cannot be let through.
      if (!text || text->empty()) return missing();
      o.scene = std::string(*text);
    } else if (arg == "--picture") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      o.picture = std::filesystem::path(*text);
    } else if (arg == "--server") {
      const auto text = value();
      if (!text) return missing();
      o.server = Net::ParseServerAddress(*text);
      if (!o.server) return refuse("--server needs HOST:PORT with a port from 1 to 65535, not " + Quoted(*text));
    } else if (arg == "--match-demo") {
      o.matchDemo = true;
    } else if (arg == "--match") {
      o.match = true;
    } else if (arg == "--counts-after") {
      const auto text = value();
      if (!text) return missing();
      int n = -1;
      // Four digits bound the number at 9999, which fits an int, so the conversion needs no check
      // of its own.
      const bool digits = AllDigits(*text) && text->size() <= 4;
      if (digits) std::from_chars(text->data(), text->data() + text->size(), n);
      if (!digits) return refuse("--counts-after needs a whole number of clock packets, not " + Quoted(*text));
      o.countsAfter = n;
    } else if (arg == "--forge") {
      o.forge = true;
    } else if (arg == "--until-handover") {
      o.untilHandover = true;
    } else if (arg == "--bake-arena" || arg == "--arena-view") {
      const auto text = value();
      // Both arena options share this branch, and their mode is recognised by a non-empty name, so
      // an empty one is treated as a missing value.
      if (!text || text->empty()) return missing();
      (arg == "--bake-arena" ? o.bakeArena : o.viewArena) = std::string(*text);
    } else if (arg == "--shop-demo") {
      o.shopDemo = true;
    } else if (arg == "--home-demo") {
      o.homeDemo = true;
    } else if (arg == "--shelter-demo") {
      o.shelterDemo = true;
    } else if (arg == "--upgrade-demo") {
      o.upgradeDemo = true;
    } else if (arg == "--shop-screen-demo") {
      o.shopScreenDemo = true;
    } else if (arg == "--feed-demo") {
      // The kind is optional: food unless water is named.
      const auto text = value();
      // No value is fine here, but a wrong one is not. Since value() takes whatever follows
      // without a double dash, "--feed-demo milk" is refused rather than falling back to food.
      if (text && *text != "food" && *text != "water")
        return refuse("--feed-demo takes food or water, not " + Quoted(*text));
      o.feedDemo = std::string(text ? *text : "food");
    } else if (arg == "--gift-demo") {
      o.giftDemo = true;
    } else if (arg == "--first-day") {
      o.firstDay = true;
    } else if (arg == "--care-demo") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      // The accepted kinds come from the demo itself, and the refusal below is built from the same
      // list, so a kind added there is accepted and named here without a change.
      const std::vector<std::string_view> kinds = CareDemo::CareDemoKinds();
      if (std::find(kinds.begin(), kinds.end(), *text) == kinds.end()) {
        std::string names;
        // Joins the kinds in the same way as Listed, with commas and a final " or ".
        for (std::size_t i = 0; i < kinds.size(); ++i)
          names += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[i]);
        return refuse("--care-demo takes " + names + ", not " + Quoted(*text));
      }
      o.careDemo = std::string(*text);
    } else if (arg == "--tutorial-demo") {
      const auto text = value();
      if (!text || text->empty()) return missing();
      const auto& kinds = TutorialDemo::Kinds();
      // Exact match on the name alone; the kind's other text is used only for the help.
      if (std::none_of(kinds.begin(), kinds.end(), [&](const TutorialDemo::Kind& k) { return k.name == *text; })) {
        std::string names;
        for (std::size_t i = 0; i < kinds.size(); ++i)
          names += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[i].name);
        return refuse("--tutorial-demo takes " + names + ", not " + Quoted(*text));
      }
      o.tutorialDemo = std::string(*text);
    } else {
      return refuse("unknown option " + Quoted(arg));
    }
  }
  // Clashing pairs are checked once all arguments are read, so their order on the command line
  // makes no difference.
  if (o.fast && o.realTime) return refuse("--fast and --realtime cannot both be given");
  if (o.walk && o.autoplay) return refuse("--walk and --autoplay cannot both be given");
  // Comes after the loop, so an unknown option or a bad value is refused even next to --help. It
  // comes before the mode checks, so "--help --match --boot" still succeeds.
  if (o.help || o.version) return {o, {}};
  // The modes named; a touch script alone is a mode, with --arena-demo its walk.
  std::vector<std::string_view> modes;
  for (const ModeRow& m : kModes)
    if (m.given(o)) modes.push_back(m.option);
  // The touch script counts as a mode only when nothing else is one. With --arena-demo it stays an
  // ordinary option, and with --match the table check below refuses it.
  if (modes.empty() && !o.touchScript.empty()) modes.push_back("--touch-script");
  // Names the first two modes found even if more were given.
  if (modes.size() > 1)
    return refuse("two modes at once: " + std::string(modes[0]) + " and " + std::string(modes[1]) + "; give one");
  // The boot run's limits name it, unless an option of the match's own does.
  const bool matchOwn = o.seed || o.fast || o.walk || o.picture;
  // "--seconds 10" alone becomes --boot, while "--seconds 10 --seed 4" becomes --match, and no
  // options at all also give --match. For --frames it is presence that counts, so "--frames 0"
  // still picks --boot. The flag is set in the options themselves, so the caller sees the chosen
  // mode just as if it had been typed.
  if (modes.empty()) {
    (!matchOwn && (o.frames || o.seconds || o.trace || !o.scene.empty()) ? o.boot : o.match) = true;
    modes.push_back(o.boot ? "--boot" : "--match");
  }
  // From here on there is exactly one mode: more than one was refused above, and none was filled
  // in.
  const std::string_view mode = modes.front();
  // Runs after the default mode is settled, so options are held to a mode the user never typed:
  // "--frames 5 --seed 3" picks --match and is then refused because --frames goes with --boot. The
  // first misfit in command-line order is the one reported.
  for (const std::string_view option : given) {
    const OptionRow* row = RowOf(option);
    if (!row || row->modes.empty()) continue;  // a mode itself, or one every mode takes
    if (std::find(row->modes.begin(), row->modes.end(), mode) == row->modes.end())
      return refuse(std::string(option) + " goes with " + Listed(row->modes) + ", not with " + std::string(mode));
  }
  return {o, {}};
}

// Turns the two optional limits into the run's limits. With neither given the run gets
// kDefaultFrames, so that it ends by itself. With both given both are set, so "--frames 300
// --seconds 5" carries a frame limit and a time limit together.
RunLimits LimitsOf(const ProgramOptions& options) {
  RunLimits limits;
  if (!options.frames && !options.seconds) {
    limits.maxFrames = kDefaultFrames;
    return limits;
  }
  // "--frames 0" counts as given, so it avoids the default above, yet sets no frame limit and
  // leaves maxFrames as RunLimits starts it. "--frames 0 --seconds 5" is thus limited by time
  // alone.
  if (options.frames && *options.frames > 0) limits.maxFrames = *options.frames;
  if (options.seconds) limits.maxSeconds = *options.seconds;
  return limits;
}

namespace {

// One line per kind of --tutorial-demo, from its table.
std::string TutorialDemoLines() {
  std::string names, lines;
  for (const TutorialDemo::Kind& kind : TutorialDemo::Kinds()) {
    names += (names.empty() ? "" : "|") + std::string(kind.name);
    // The leading spaces match the column where the descriptions in the help text start.
    lines += "                 " + std::string(kind.name) + ": " + std::string(kind.about) + "\n";
  }
  return "  --tutorial-demo " + names +
         "  a match tutorial played by script on an embedded backend of its own: its screens,\n"
         "                 the clock, the results in their tutorial form, the end screen, the report\n" +
         lines;
}

}  // namespace

// Assembles the help on the first call and returns the same text afterwards. Only the tutorial
// part is generated; the rest is literal, including the --care-demo kinds, the skill numbers and
// the default of 150 frames, so those must be edited here by hand whenever the lists or constants
// behind them change.
const char* UsageText() {
  // Static because the function returns a pointer into this string; a local one would be gone by
  // the time the caller read it.
  static const std::string text = std::string(
      "usage: glorp [options]\n"
         "With no mode option glorp plays the main job (--match): one whole match against three\n"
         "computer rivals on the backend and relay in this process, headless, to its results.\n"
         "--frames, --seconds, --trace and --scene without a mode choose --boot instead, unless --seed,\n"
         "--fast, --walk or --picture is given.\n"
         "  --match        the main job; every step is printed, then the ranking with each team's\n"
         "                 share and the rewards; the match's files go to the data folder's\n"
         "                 \"match\" folder, made afresh for every match\n"
         "  --seed N       with --match, --rivals-match or --first-day, the seed of every draw (0 to 4294967295;\n"
         "                 the same seed, the same match; without it one is drawn and printed)\n"
         "  --fast         with --match or --rivals-match, as fast as the machine allows (the default)\n"
         "  --realtime     pace the match, or the frames of --boot, to 30 frames a second\n"
         "  --picture F    with --match or --rivals-match, the painted floor's PNG (default: match.png\n"
         "                 in the match's folder, or with --rivals-match in the data folder)\n"
         "  --walk         with --match, the local dog walks a loop instead of being autoplayed\n"
         "  --server H:P   play against the glorp-server at host H, port P (with --match, --boot or\n"
         "                 --match-demo; default: the backend in the process)\n"
         "  --boot         the game itself: the boot scene, the sign-in and the scene it chooses\n"
         "  --frames N     with --boot, run N frames, then quit (0: until stopped; default 150 when\n"
         "                 no limit is given)\n"
         "  --seconds S    with --boot, run S seconds of game time, then quit (with --frames:\n"
         "                 whichever comes first); with --match,\n"
         "                 give up after S seconds of game time\n"
         "  --trace        with --boot, print the bus events and scene loads with their times\n"
         "  --scene NAME   with --boot, go to that scene of the build once the boot has chosen its\n"
         "                 own (the developers' test scenes are in debug builds only)\n"
         "  --data-dir D   application-data folder (default: $GLORP_DATA_DIR or ~/.local/share/glorp)\n"
         "  --touch-script F  replay a touch script (format: framework/services/demo/touch_script.h)\n"
         "  --trace-input  with --touch-script, print every input event\n"
         "  --sound-demo   run a short sound scenario and print each frame's channels\n"
         "  --dog-demo     a dog of each breed on a stage for a scripted minute; print each frame\n"
         "  --record       print the stored text and the decoded XML of the player record\n"
         "  --account-demo sign in by device against the embedded backend and print the account\n"
         "  --intro-demo   a new player plays the intro by script in a fresh \"intro-demo\" folder\n"
         "                 of the data folder; prints the prompts, the backend's requests and the scene\n"
         "  --arena-demo   a dog walked through the arena by a touch script (default: the shipped\n"
         "                 walk; --touch-script F for another); print each frame's facts\n"
         "  --rivals-match a whole match against three computer rivals without backend or relay;\n"
         "                 prints the ranking with each team's share and writes the floor as PNG\n"
         "  --autoplay     with --rivals-match, the local dog is driven by the rivals' controller\n"
         "                 (without it the local dog stands)\n"
         "  --skill-demo SKILL  four dogs in the arena, one uses the skill (WHISTLE, TURBO_CHARGE, ...\n"
         "                 or its number 0 to 7); print each frame's effect, dogs, paint and packets\n"
         "  --match-demo   sign in, find a match and play it without the match itself, printing\n"
         "                 each step\n"
         "  --counts-after N  with --match-demo, send a made-up count after N clock packets\n"
         "                 (default 5; 0: never)\n"
         "  --forge        with --match-demo, also send poses for another player's dog\n"
         "  --until-handover  with --match-demo, end once a computer rival is handed to this client\n"
         "  --bake-arena NAME  rebuild assets/Arenas/NAME.cells.json from the arena's shapes\n"
         "  --arena-view NAME  print the arena's navigation and area views\n"
         "  --shop-demo    list the goods, step the shop rotation, adopt, buy with real money and upgrade\n"
         "                 against an embedded backend of its own, printing the balances\n"
         "  --home-demo    boot to the home screen with an adopted dog and print each screen step by\n"
         "                 step: header, dog panel, carousel, sleep and taps, a cancelled search, a found match\n"
         "  --feed-demo [food|water]  feed the home dog on the home scene: the care button, the drag,\n"
         "                 the meal, the grants, the bonus offer and ad, the badges (default food)\n"
         "  --gift-demo    the dog's gift on an embedded backend of its own: the draw, the grant, the items\n"
         "                 one per touch, the stored box after a restart, refused boxes\n"
         "  --shelter-demo the shelter's cards, a bones shortage bought with coins, adoptions for bones\n"
         "                 and real money with their ceremonies, and adoptions with no good refused\n"
         "  --upgrade-demo the gift-and-upgrade tutorial walked to \"4/5\" and \"5/5\" with the tabs locked,\n"
         "                 then open; the shelter's rows, a dog and a skill upgraded with their done panel,\n"
         "                 a refusal for bones, \"MAX\"; the shop's goods, packs and card offer sold out;\n"
         "                 forged upgrade, card and top-up amounts refused; the backend's balances\n"
         "  --shop-screen-demo  the home screen's shop: the goods and prices, a bone pack for coins, a coin\n"
         "                 pack for real money, the dog card offer, refusals at the cap and for coins\n"
         "  --care-demo wash|exercise|pet|love|bone|stick|whistle|feelings  one care activity, feels\n"
         "                 minigame or the feelings tutorial on the home yard by script: its phases, bubbles,\n"
         "                 strokes or throws, feelings changed, popups, grants and the backend's answers\n") +
      TutorialDemoLines() +
      "  --first-day    a new player's first session by script on the backend and relay in this\n"
      "                 process, in a fresh \"first-day\" folder: the intro, home, the two tutorial matches,\n"
      "                 the gift and an upgrade, feeding, a match against three computer rivals, and the\n"
      "                 record and balances the backend holds (seeded: --seed N, default 1)\n"
      "  --version      the version\n"
      "  --help         this text\n";
  // The pointer belongs to the static string above, so callers must not free it.
  return text.c_str();
}

}  // namespace GameRun
