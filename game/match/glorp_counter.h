#pragma once
// The final count of a match: the glorp render texture read back once and
// its pixels counted per team colour, a slice a frame, then sent to the
// relay (op 201) or, in a tutorial, raised as "SendGlorpMapData". Also the
// record of per-team numbers that the grid, the controller, the results
// screen and ops 200 and 201 share.
//
// Team colours are compared with the match's colour equality; read from
// 8-bit pixels that is one exact pixel word per colour (none when the
// colour is no whole number of 255ths), so the count compares packed
// 32-bit words.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/objects/component.h"
#include "engine/math/color.h"
#include "engine/render/render_texture.h"
#include "engine/time/routine.h"
#include "game/online/match_records.h"

class ColorInfo;

class GlorpCounter : public engine::Component {
 public:
  // Four per-team numbers (team 0 is team1) and their total; what they count
  // depends on who filled the record: grid nodes, pixels or server shares.
  using GlorpMapData = Net::GlorpMapData;

  // Pixels counted between two frames.
  static constexpr int kPixelsPerFrame = 6000;

  // Authored.
  std::shared_ptr<engine::RenderTexture> glorpTexture;
  std::shared_ptr<ColorInfo> colorInfo;

  // The read-back copy of the last count, and its result (empty before).
  std::unique_ptr<engine::Texture2D> text2d;
  GlorpMapData glorpMap;

  // Starts the count of an online match (ends with op 201).
  void MatchEnded();
  // Starts the count of a tutorial (ends with "SendGlorpMapData").
  void MatchEndedTutorial();
  bool IsCounting() const { return counting_; }

  // The words that equal each team's colour, in team order; a team whose
  // colour no pixel can equal, or that an earlier team's colour already
  // takes, has none.
  struct TeamWords {
    std::array<std::uint32_t, 4> word{};
    std::array<bool, 4> any{};
  };
  static TeamWords WordsOf(const std::array<engine::Color, 4>& teamColors);
  // Adds to counts, per team, the pixels equal to its word.
  static void CountPixels(std::span<const std::uint32_t> pixels, const TeamWords& teams, std::array<int, 4>& counts);

 private:
  engine::Routine CheckGlorps(bool tutorial);
  bool counting_ = false;
};
