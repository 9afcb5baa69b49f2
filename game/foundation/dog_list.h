#pragma once
// The dog catalogue: authored data, one DogInfo per breed gathered in order
// in one DogList. The dog id is the index in the list.
//
// Assets (JSON under the asset folder):
//   DogList:      { "list": [ "<DogInfo asset path>", ... ] }
//   DogInfo:      the fields below by name; "sex" by member name, "data"
//                 the path of its DogArchetype asset; templates, sprites and
//                 the skill as asset paths or ids.
//   DogArchetype: "archetypeName" and the same range fields.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/foundation/enum_korvane.h"

// The authored skill data of the match layer; the catalogue only holds it.
class Skill;

// The ability ranges of a breed from level 1 (Min) to full level (Max).
struct DogRanges {
  float speedMovementMin = 0, speedMovementMax = 0;
  float grassSpeedMovementMin = 0, grassSpeedMovementMax = 0;
  float glorpMovementRadiusMin = 0, glorpMovementRadiusMax = 0;
  float glorpStoppedRadiusMin = 0, glorpStoppedRadiusMax = 0;
  float glorpSpreadTimeMin = 0, glorpSpreadTimeMax = 0;
  float peeTankTimeMin = 0, peeTankTimeMax = 0;
  float peeChargeTimeMin = 0, peeChargeTimeMax = 0;
  float peeTerrainOwnerFactor = 0;
  int maxBonesticks = 0;
  float weight = 0;
};

// Authored only; no code reads it.
class DogArchetype : public DogRanges {
 public:
  std::string archetypeName;
};

class DogInfo : public DogRanges {
 public:
  int id = 0;
  std::string raceName;     // text id
  std::string defaultName;  // text id
  std::string placeholder_Female;
  std::string placeHolder_Male;
  std::string developmentName;  // fixed, not localised
  std::string description;      // text id
  EnumKorvane::DogSex sex = EnumKorvane::DogSex::BOY;
  std::string dogPrefab;          // the match model's template
  std::string dogPrefabMainMenu;  // the home model's template
  std::shared_ptr<const DogArchetype> data;
  std::string dogButton;  // sprite id
  // The breed's skill: the authored asset path, and the asset once the
  // match layer has resolved it.
  std::string dogSkillAsset;
  std::shared_ptr<Skill> dogSkill;
  std::string radarIcon;  // sprite id
};

class DogList {
 public:
  std::vector<DogInfo> list;

  // The entry at index id; nothing (logged) when there is none.
  const DogInfo* GetDog(int id) const;

  // Reads the catalogue asset and every asset it names; nothing (logged)
  // when the catalogue is unusable: a missing or malformed entry, or an
  // entry whose id is not its position.
  static std::shared_ptr<DogList> Load(std::string_view assetPath);
  // The same from JSON already read; `origin` names it in log lines.
  static std::optional<DogInfo> DogInfoFromJson(const nlohmann::json& json, std::string_view origin);
};
