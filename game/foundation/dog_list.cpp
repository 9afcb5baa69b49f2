/*
 * Turns a catalogue asset into a DogList by reading each asset it names, in order, and checking it
 * before it is added. Load walks the paths, DogInfoFromJson builds one entry, and ReadRanges fills
 * the numeric fields that dogs and archetypes share. The first bad dog makes the whole load give
 * null, so a caller gets a complete catalogue or none. An archetype is softer: if it fails, the
 * dog is kept without it. GetDog then relies on the rule Load enforces, that an id equals its
 * index.
 */
#include "game/foundation/dog_list.h"

#include "engine/files/assets.h"
#include "engine/app/log.h"

namespace {

using Json = nlohmann::json;

// Pairs a JSON key with a pointer to the float member it fills, so one loop can read and check
// them all.
struct RangeField {
  const char* name;
  float DogRanges::*member;
};

// A float added to DogRanges is read from JSON only once it has a row here. maxBonesticks is an
// int, which this member pointer type cannot hold, so ReadRanges handles it separately.
constexpr RangeField kRangeFields[] = {
    {"speedMovementMin", &DogRanges::speedMovementMin},
    {"speedMovementMax", &DogRanges::speedMovementMax},
    {"grassSpeedMovementMin", &DogRanges::grassSpeedMovementMin},
    {"grassSpeedMovementMax", &DogRanges::grassSpeedMovementMax},
    {"glorpMovementRadiusMin", &DogRanges::glorpMovementRadiusMin},
    {"glorpMovementRadiusMax", &DogRanges::glorpMovementRadiusMax},
    {"glorpStoppedRadiusMin", &DogRanges::glorpStoppedRadiusMin},
    {"glorpStoppedRadiusMax", &DogRanges::glorpStoppedRadiusMax},
    {"glorpSpreadTimeMin", &DogRanges::glorpSpreadTimeMin},
    {"glorpSpreadTimeMax", &DogRanges::glorpSpreadTimeMax},
    {"peeTankTimeMin", &DogRanges::peeTankTimeMin},
    {"peeTankTimeMax", &DogRanges::peeTankTimeMax},
    {"peeChargeTimeMin", &DogRanges::peeChargeTimeMin},
    {"peeChargeTimeMax", &DogRanges::peeChargeTimeMax},
    {"peeTerrainOwnerFactor", &DogRanges::peeTerrainOwnerFactor},
    {"weight", &DogRanges::weight},
};

void Fail(std::string_view origin, std::string_view what) {
  engine::Log::Error("DogList: " + std::string(origin) + ": " + std::string(what));
}

// Every range must be authored as a number.
bool ReadRanges(const Json& json, DogRanges& out, std::string_view origin) {
  // A failure part way leaves the earlier fields written in out; both callers drop the object in
  // that case.
  for (const auto& f : kRangeFields) {
    auto it = json.find(f.name);
    if (it == json.end() || !it->is_number()) {
      Fail(origin, std::string(f.name) + " is not a number");
      return false;
    }
    // Whole numbers pass the check too, so an authored 3 becomes 3.0f.
    out.*f.member = it->get<float>();
  }
  auto it = json.find("maxBonesticks");
  // A value written as 5.0 is parsed as floating point and is rejected here; it must be written as
  // 5.
  if (it == json.end() || !it->is_number_integer()) {
    Fail(origin, "maxBonesticks is not a whole number");
    return false;
  }
  out.maxBonesticks = it->get<int>();
  return true;
}

// A missing key and a value of another type both give an empty string without a log line, so text
// fields are optional.
std::string Text(const Json& json, const char* name) {
  auto it = json.find(name);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null has two meanings: no path was given, which is silent, or the asset could not be used, which
// is logged.
std::shared_ptr<const DogArchetype> LoadArchetype(const std::string& path, std::string_view origin) {
  if (path.empty()) return nullptr;
  auto json = engine::Assets::LoadJson(path);
  DogArchetype archetype;
  // When a range is bad, ReadRanges logs the field under the archetype's path, then the line below
  // adds which dog asked for it.
  if (!json || !json->is_object() || !ReadRanges(*json, archetype, path)) {
    Fail(origin, "its archetype " + path + " cannot be read");
    return nullptr;
  }
  archetype.archetypeName = Text(*json, "archetypeName");
  return std::make_shared<const DogArchetype>(std::move(archetype));
}

}  // namespace

// The pointer refers into list, so it must not be kept across a change that moves or removes
// entries.
const DogInfo* DogList::GetDog(int id) const {
  if (id < 0 || static_cast<std::size_t>(id) >= list.size()) {
    engine::Log::Error("Trying to retrieve dog data from a non-existent dog ID");
    return nullptr;
  }
  return &list[static_cast<std::size_t>(id)];
}

std::optional<DogInfo> DogList::DogInfoFromJson(const Json& json, std::string_view origin) {
  if (!json.is_object()) {
    Fail(origin, "not an object");
    return std::nullopt;
  }
  DogInfo dog;
  auto id = json.find("id");
  if (id == json.end() || !id->is_number_integer()) {
    Fail(origin, "id is not a whole number");
    return std::nullopt;
  }
  dog.id = id->get<int>();
  if (!ReadRanges(json, dog, origin)) return std::nullopt;
  const std::string sex = Text(json, "sex");
  static constexpr auto kSexNames = XmlEnum(EnumKorvane::DogSex{});
  // ValueOf gives null for a name it does not know, and the entry is then refused instead of
  // keeping the default BOY.
  if (const auto* value = kSexNames.ValueOf(sex)) {
    dog.sex = *value;
  } else {
    Fail(origin, "sex \"" + sex + "\" is not BOY, GIRL or UNDEFINED");
    return std::nullopt;
  }
  dog.raceName = Text(json, "raceName");
  dog.defaultName = Text(json, "defaultName");
  dog.placeholder_Female = Text(json, "placeholder_Female");
  dog.placeHolder_Male = Text(json, "placeHolder_Male");
  dog.developmentName = Text(json, "developmentName");
  dog.description = Text(json, "description");
  dog.dogPrefab = Text(json, "dogPrefab");
  dog.dogPrefabMainMenu = Text(json, "dogPrefabMainMenu");
  // A null result is not checked, so a dog with an unreadable archetype still loads.
  dog.data = LoadArchetype(Text(json, "data"), origin);
  dog.dogButton = Text(json, "dogButton");
  // The key is dogSkill but the path goes to dogSkillAsset; the dogSkill pointer stays null here.
  dog.dogSkillAsset = Text(json, "dogSkill");
  dog.radarIcon = Text(json, "radarIcon");
  return dog;
}

std::shared_ptr<DogList> DogList::Load(std::string_view assetPath) {
  auto json = engine::Assets::LoadJson(assetPath);
  if (!json) {
    Fail(assetPath, "the catalogue asset cannot be read");
    return nullptr;
  }
  auto entries = json->find("list");
  // find gives end() on a value that is not an object, so the lookup above can come before the
  // type test.
  if (!json->is_object() || entries == json->end() || !entries->is_array()) {
    Fail(assetPath, "no list of dogs");
    return nullptr;
  }
  auto catalogue = std::make_shared<DogList>();
  for (const auto& entry : *entries) {
    if (!entry.is_string()) {
      Fail(assetPath, "an entry is not an asset path");
      return nullptr;
    }
    const std::string path = entry.get<std::string>();
    auto dogJson = engine::Assets::LoadJson(path);
    if (!dogJson) {
      Fail(assetPath, "the dog asset " + path + " cannot be read");
      return nullptr;
    }
    auto dog = DogInfoFromJson(*dogJson, path);
    // The reason has already been logged under the dog's own path.
    if (!dog) return nullptr;
    // The size before the push is the index this dog will get, so the third entry must have id 2.
    // This also rules out gaps and duplicate ids.
    if (dog->id != static_cast<int>(catalogue->list.size())) {
      Fail(path, "its id " + std::to_string(dog->id) + " is not its position " +
                     std::to_string(catalogue->list.size()));
      return nullptr;
    }
    catalogue->list.push_back(std::move(*dog));
  }
  return catalogue;
}
