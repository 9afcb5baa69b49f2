#pragma once
// The game's root. Every part of the game reaches the services through these
// static fields; each stays empty until the root's start-up stores the
// service it has just added, and is never cleared afterwards.

#include <array>
#include <string_view>

#include "framework/core/game.h"
#include "game/foundation/game_sparks_client.h"

namespace Zelvo::In {
class InputManager;
}
namespace Zelvo::I18n {
class LocalizationManager;
}
namespace Zelvo::Sound {
class SoundManager;
}
namespace Zelvo::Ads {
class AdsManager;
}
namespace Zelvo::Analytics {
class AnalyticsManager;
}
namespace Zelvo::Purchase {
class PurchaseManager2;
}
namespace Data {
class DataManager;
}
// Services of later layers, known here by name only.
class SceneLoader;
class LocalNotificationManager;

namespace Comp {

class MainGame : public Zelvo::Game {
 public:
  static inline Zelvo::In::InputManager* inputManager = nullptr;
  static inline Zelvo::I18n::LocalizationManager* i18nManager = nullptr;
  static inline Zelvo::Sound::SoundManager* soundManager = nullptr;
  static inline Data::DataManager* dataManager = nullptr;
  static inline SceneLoader* sceneLoader = nullptr;
  static inline LocalNotificationManager* localNotificationManager = nullptr;
  static inline Net::GameSparksClient* gamesparksManager = nullptr;
  static inline Zelvo::Ads::AdsManager* adsManager = nullptr;
  static inline Zelvo::Analytics::AnalyticsManager* analyticsManager = nullptr;
  // Stays empty when the purchase service could not be added.
  static inline Zelvo::Purchase::PurchaseManager2* purchaseManager = nullptr;

  // The languages the options panel offers, in this order.
  static constexpr std::array<std::string_view, 3> supportedLanguages{"English", "Spanish", "Portuguese"};
};

}  // namespace Comp
