#pragma once
// The final count of a match and its record of per-team numbers.

#include <optional>

#include "engine/component.h"

class GlorpCounter : public engine::Component {
 public:
  // Four per-team numbers (team 0 is team1) and their total; what they count
  // depends on who filled the record: grid nodes, pixels or server shares.
  struct GlorpMapData {
    std::optional<int> team1, team2, team3, team4, total;
    bool operator==(const GlorpMapData&) const = default;
  };
};
