#pragma once
// Named layers (0..31) and masks built from them.

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
 public:
  static constexpr int kIgnoreRaycast = 2;
  static constexpr int kEverything = -1;
  // What queries look at unless told otherwise: all but "Ignore Raycast".
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycast);

  // The layer's index, or -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  static void SetLayerName(int layer, std::string name);
  static int GetMask(std::initializer_list<std::string_view> names);
  static bool Contains(int mask, int layer) {
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) >> layer) & 1u;
  }
};

}  // namespace engine
