#pragma once
// Debug look of the grid's markers, chosen by the persistent preference
// "GridGeneratorEditorView": 0 hidden, 1 walkable or not, 2 zones and
// targetable points. Markers are not drawn here, so each view that comes
// into force is written to the log as a picture of the grid.

#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "game/match/grid/grid_generator.h"

class GridEditorHelper : public engine::Component {
 public:
  static constexpr const char* kViewKey = "GridGeneratorEditorView";

  engine::Ref<GridGenerator> gridGenerator;

 protected:
  // Reads the preference each frame; a view is applied when the value
  // changes to one of the three, so the frame does not walk every marker.
  void Update() override;

 private:
  int shown_ = 0;  // the grid hides its markers when it starts
};
