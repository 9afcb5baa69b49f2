#pragma once
// The game's compiled tuning numbers and level tables. The boot scene
// overwrites the four need hours from the remote settings; nothing else
// writes here.

#include <map>
#include <optional>
#include <string>

class GlobalVariables {
 public:
  // A whole-number table keyed by player or dog level 1 to 12.
  using LevelTable = std::map<int, int>;
  // Cost of the level after the key; the last level has a key without value.
  using UpgradeTable = std::map<int, std::optional<int>>;

  // Match, dog and rivals.
  static constexpr int tutorialAdoptionCost = 2500;
  static constexpr float ingameInitialPeePercentage = 0.3f;
  static constexpr float minDogLevel = 1;
  static constexpr float maxDogLevel = 12;
  static constexpr float refreshPeeStateTime = 0.5f;
  static constexpr float maxTimeOnPoint = 0.5f;
  static constexpr float ai_peePercentageThreshold = 0.15f;
  static constexpr float ai_reevaluateAreaThreshold_Normal = 0.8f;
  static constexpr float ai_reevaluateAreaThreshold_Rush = 0.8f;
  static constexpr float ai_areaDominationThreshold = 0.8f;
  static constexpr float ai_SoloRival_Position1 = 0.15f;
  static constexpr float ai_SoloRival_Position2 = 0.05f;
  static constexpr float ai_SoloRival_Position3 = 0.02f;
  static constexpr float ai_SoloRival_Position4 = -0.02f;
  static constexpr float ai_SkillTarget_SoloRival_1 = 0.9f;
  static constexpr float ai_SkillTarget_SoloRival_2 = 0.75f;
  static constexpr float ai_SkillTarget_SoloRival_3 = 0.6f;
  static constexpr float ai_SkillTarget_SoloRival_4 = 0.4f;
  static constexpr float ai_SkillTarget_SoloRival_5 = 0.25f;
  static constexpr float ai_Skill_Trigger_Area_RadiusPercentage_Min = 0.3f;
  static constexpr float ai_Skill_Trigger_Area_RadiusPercentage_Max = 0.7f;
  static constexpr float ai_Skill_Trigger_Default_Distance_Min = 4;
  static constexpr float ai_Skill_Trigger_Default_Distance_Max = 15;
  static constexpr float ai_Skill_Follow_AStar_RefreshTime = 0.5f;
  static constexpr int aiLevelOffset1 = 1;
  static constexpr int aiLevelOffset2 = 2;
  static constexpr int aiLevelOffset3 = 3;
  static constexpr float aiSkillTriggerTimeMin_LevelMin = 5;
  static constexpr float aiSkillTriggerTimeMax_LevelMin = 10;
  static constexpr float aiSkillTriggerTimeMin_LevelMax = 2;
  static constexpr float aiSkillTriggerTimeMax_LevelMax = 6;
  static constexpr float aiPickUpRadiusMin = 15;
  static constexpr float aiPickUpRadiusMax = 30;

  // Care, feelings and rewards.
  static constexpr float feelActionsScaler = 1.5f;
  static constexpr float feelRandomMaxMultiplier = 2.1f;
  static constexpr float feelMinigameSpawnMinTime = 9;
  static constexpr float feelMinigameSpawnMaxTime = 14;
  static constexpr int feelTouchesToWakeUpMin = 3;
  static constexpr int feelTouchesToWakeUpMax = 8;
  // Need hours; remote settings may replace them at boot.
  static inline float hoursHungry = 12;
  static inline float hoursThirsty = 12;
  static inline float hoursDirty = 36;
  static inline float hoursOutOfFit = 24;
  static constexpr float amountDecresedByHour = 1;
  static constexpr float timeEating = 4;
  static constexpr float timeDrinking = 4;
  static constexpr int exercise_XP_3 = 3;
  static constexpr int exercise_XP_1 = 1;
  static constexpr int exercise_XP_2 = 2;
  static constexpr int victoriesToOpenGift = 3;
  static constexpr int ELO_FirstPosition = 20;
  static constexpr int ELO_SecondPosition = 10;
  static constexpr int ELO_ThirdPosition = -9;
  static constexpr int ELO_FourthPosition = -18;

  // Reminder hours of the local notifications.
  static constexpr float MinigameActiveSecondReminderExtraHours = 8;
  static constexpr float LastCompetitiveGameExtraHours = 24;
  static constexpr float GoodMorningNightExtraHours = 36;
  static constexpr float LastTimeOpenFirstReminderHours = 72;
  static constexpr float LastTimeOpenSecondReminderHours = 168;
  static constexpr float LastTimeOpenThirdReminderHours = 336;
  static constexpr float LastTimeOpenFourthReminderHours = 720;

  // Text ids of the skill parameter labels.
  static constexpr const char* Skill_Param_Name_Radius = "TRICK_PARAMETER_RADIUS";
  static constexpr const char* Skill_Param_Name_Time = "TRICK_PARAMETER_TIME";
  static constexpr const char* Skill_Param_Name_StunTime = "TRICK_PARAMETER_STUNTIME";

  // Name tables.
  static const std::map<std::string, std::string, std::less<>> MapNames;
  static const std::map<int, std::string> Cards;
  static const std::map<std::string, int, std::less<>> CardsLevelUnlocked;
  static const std::map<int, std::string> DogCards;
  static const std::map<int, int> PackDogCards;
  static const std::map<int, int> PackSkillCards;

  // Level tables, looked up with the player's level (rating, match pay,
  // daily limit) or the gift-opening dog's level (gift ranges).
  static const LevelTable PlayerLevelRequirements;
  static const LevelTable Bonesticks1stPosition;
  static const LevelTable Bonesticks2ndPosition;
  static const LevelTable Bonesticks3rdPosition;
  static const LevelTable Bonesticks4thPosition;
  static const LevelTable BonesticksDailyLimit;
  static const LevelTable GiftMinCoins;
  static const LevelTable GiftMaxCoins;
  static const LevelTable GiftMinBones;
  static const LevelTable GiftMaxBones;
  static const LevelTable GiftMinCards;
  static const LevelTable GiftMaxCards;
  static const LevelTable GiftMinDogCards;
  static const LevelTable GiftMaxDogCards;

  static constexpr int Bonesticks1stPositionDefault = 10;
  static constexpr int Bonesticks2ndPositionDefault = 4;
  static constexpr int Bonesticks3rdPositionDefault = 1;
  static constexpr int Bonesticks4thPositionDefault = 1;
  static constexpr int BonesticksDailyLimitDefault = 800;

  // Upgrade costs by current level; level 12 has no next level.
  static const UpgradeTable DogNextLevelBonestickRequeriments;
  static const UpgradeTable SkillNextLevelBonestickRequeriments;
  static const UpgradeTable DogNextLevelCardRequeriments;
  static const UpgradeTable SkillNextLevelCardRequeriments;

  // The value under key, or nothing when the table lacks the key.
  template <class Map, class Key>
  static std::optional<typename Map::mapped_type> TryGetValue(const Map& table, const Key& key) {
    auto it = table.find(key);
    if (it == table.end()) return std::nullopt;
    return it->second;
  }
};

// Values the remote settings may override at boot, with compiled defaults.
class Remote {
 public:
  // Read at boot from "App_Version" and "App_Version_Preview".
  static inline std::string publishedVersion;
  static inline std::string previewVersion;
  static inline int interstitial_Count_Min = 5;
  static inline int interstitial_Count_Max = 10;
  static inline int rewarded_EndGame_Count_Min = 5;
  static inline int rewarded_EndGame_Count_Max = 15;
  // Compiled only.
  static constexpr int dogShelterRefreshPerDay = 8;
  static constexpr float conversionRate_CoinsToBones = 0.059988003f;
  static constexpr int shopDogCardCost = 75;
  static constexpr int shopSkillCardCost = 100;
  static constexpr float shopMultiplyFactor = 2;
  static constexpr int shopMaxPerItem = 1;
  static inline int rewardedAdMultiplierFoodWater = 5;
  static inline int rewardedAdMultiplierExercise = 2;
  static inline int rewardedAdMultiplierWash = 3;
  static inline int rewardedAdMultiplierGameplay = 2;
};
