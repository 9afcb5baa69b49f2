#include "game/tools/program_options.h"

#include <charconv>
#include <cmath>

namespace GameRun {

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits, at most one point with digits on at least one side.
bool PlainDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return AllDigits(text);
  const std::string_view whole = text.substr(0, point), fraction = text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return false;
  return (whole.empty() || AllDigits(whole)) && (fraction.empty() || AllDigits(fraction));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

ParsedOptions ParseProgramOptions(const std::vector<std::string_view>& args) {
  ProgramOptions o;
  auto refuse = [](std::string why) { return ParsedOptions{std::nullopt, "glorp: " + std::move(why)}; };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The next argument as this option's value; none when the line ends or
    // another option follows.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) return std::nullopt;
      return args[++i];
    };
    auto missing = [&] { return refuse(std::string(arg) + " needs a value"); };

    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--frames") {
      const auto text = value();
      if (!text) return missing();
      std::int64_t n = -1;
      const bool digits = AllDigits(*text) && text->size() <= 10;
      if (digits) std::from_chars(text->data(), text->data() + text->size(), n);
      if (!digits || n > kMaxFrames)
        return refuse("--frames needs a whole number of frames from 0 to " + std::to_string(kMaxFrames) +
                      " (0: until stopped), not " + Quoted(*text));
      o.frames = n;
    } else if (arg == "--seconds") {
      const auto text = value();
      if (!text) return missing();
      double s = 0;
      const bool plain = PlainDecimal(*text) && text->size() <= 32;
      if (plain) std::from_chars(text->data(), text->data() + text->size(), s);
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
    } else if (arg == "--arena-demo") {
      o.arenaDemo = true;
    } else if (arg == "--rivals-match") {
      o.rivalsMatch = true;
    } else if (arg == "--seed") {
      const auto text = value();
      if (!text) return missing();
      std::uint32_t n = 0;
      const bool digits = AllDigits(*text) && !text->empty() && text->size() <= 10 &&
                          std::from_chars(text->data(), text->data() + text->size(), n).ec == std::errc();
      if (!digits) return refuse("--seed needs a whole number from 0 to 4294967295, not " + Quoted(*text));
      o.seed = n;
    } else if (arg == "--fast") {
      o.fast = true;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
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
      if (!text || text->empty()) return missing();
      (arg == "--bake-arena" ? o.bakeArena : o.viewArena) = std::string(*text);
    } else if (arg == "--shop-demo") {
      o.shopDemo = true;
    } else {
      return refuse("unknown option " + Quoted(arg));
    }
  }
  if (o.fast && o.realTime) return refuse("--fast and --realtime cannot both be given");
  if (o.picture && !o.match && !o.rivalsMatch) return refuse("--picture goes with --match or --rivals-match");
  return {o, {}};
}

RunLimits LimitsOf(const ProgramOptions& options) {
  RunLimits limits;
  if (!options.frames && !options.seconds) {
    limits.maxFrames = kDefaultFrames;
    return limits;
  }
  if (options.frames && *options.frames > 0) limits.maxFrames = *options.frames;
  if (options.seconds) limits.maxSeconds = *options.seconds;
  return limits;
}

const char* UsageText() {
  return "usage: glorp [options]\n"
         "  --frames N     run N frames, then quit (0: until stopped; default 150 when no\n"
         "                 limit is given)\n"
         "  --seconds S    run S seconds of game time, then quit (with --frames: whichever\n"
         "                 comes first)\n"
         "  --realtime     pace frames to the target frame rate (30 per second)\n"
         "  --data-dir D   application-data folder (default: $GLORP_DATA_DIR or ~/.local/share/glorp)\n"
         "  --touch-script F  replay a touch script (format: framework/services/demo/touch_script.h)\n"
         "  --trace-input  with --touch-script, print every input event\n"
         "  --sound-demo   run a short sound scenario and print each frame's channels\n"
         "  --dog-demo     a dog of each breed on a stage for a scripted minute; print each frame\n"
         "  --trace        print the bus events and scene loads with their times\n"
         "  --record       print the stored text and the decoded XML of the player record\n"
         "  --account-demo sign in by device against the embedded backend and print the account\n"
         "  --arena-demo   a dog walked through the arena by a touch script (default: the shipped\n"
         "                 walk; --touch-script F for another); print each frame's facts\n"
         "  --rivals-match a whole match against three computer rivals, headless; prints the\n"
         "                 ranking with each team's share and writes the painted floor as PNG\n"
         "  --seed N       with --rivals-match, the seed of every draw (the same seed, the same match)\n"
         "  --fast         with --rivals-match, as fast as the machine allows (the default)\n"
         "  --autoplay     with --rivals-match or --match, the local dog is driven by the rivals'\n"
         "                 controller (without it the local dog stands, or with --match walks a loop)\n"
         "  --picture F    with --rivals-match or --match, the picture's file (--rivals-match: default\n"
         "                 match.png in the data folder)\n"
         "  --server H:P   play against the glorp-server at host H, port P (default: the backend\n"
         "                 in the process)\n"
         "  --match        play a whole match on the embedded backend with three computer rivals,\n"
         "                 printing each step to the results and the rewards\n"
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
         "  --help         this text\n";
}

}  // namespace GameRun
