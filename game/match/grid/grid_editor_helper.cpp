/*
 * Turns a change of the stored view number into one restyling of the grid's markers and one log
 * entry.
 */
#include "game/match/grid/grid_editor_helper.h"

#include "engine/app/log.h"
#include "framework/core/player_prefs.h"

void GridEditorHelper::Update() {
  GridGenerator* grid = gridGenerator.Get();
  if (!grid) return;
  const int view = Zelvo::PlayerPrefs::GetInt(kViewKey, 0);
  // An out-of-range value leaves shown_ alone, so going 1, 7, 1 applies nothing anew.
  if (view == shown_ || view < 0 || view > 2) return;
  shown_ = view;
  switch (view) {
    case 0:
      grid->InvisibleView();
      engine::Log::Info("GridEditorHelper: markers hidden");
      return;
    case 1: grid->NavigationView(); break;
    case 2: grid->AreaView(); break;
  }
  engine::Log::Info(std::string("GridEditorHelper: ") + (view == 1 ? "navigation" : "area") + " view\n" +
                    grid->ViewPicture());
}
