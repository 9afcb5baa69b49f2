/*
 * Awake announces on the notification bus that the resources are loaded, and Start then hands this
 * object to the data service, if one exists.
 */
#include "game/foundation/resource_loader.h"

#include "framework/core/notifications.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"

void ResourceLoader::Awake() {
  Singleton::Awake();
  Zelvo::Notifications<>::Invoke(UsedEvents::ResourcesLoaded);
}

void ResourceLoader::Start() {
  if (Comp::MainGame::dataManager) Comp::MainGame::dataManager->SetResourceLoader(gameObject());
}
