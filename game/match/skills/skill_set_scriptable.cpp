/*
 * Reads the skill catalogue from JSON and looks skills up by id or by breed. Load checks the two
 * lists, then passes each path through one Loader, so a skill named in both lists is a single
 * object. Bad entries are logged and left empty instead of failing the whole catalogue.
 */
#include "game/match/skills/skill_set_scriptable.h"

#include <map>
#include <string>

#include "engine/files/assets.h"
#include "engine/app/log.h"

namespace {

using Json = nlohmann::json;

void Fail(std::string_view origin, const std::string& what) {
  engine::Log::Error("SkillSet: " + std::string(origin) + ": " + what);
}

// Lives only within one Load: origin_ is a view of the caller's path, which must outlast it.
class Loader {
 public:
  explicit Loader(std::string_view origin) : origin_(origin) {}

  // One instance per path, so the lists and the slots share it.
  std::shared_ptr<const Skill> Get(const Json& entry) {
    if (!entry.is_string()) {
      Fail(origin_, "a skill entry is not an asset path");
      return nullptr;
    }
    const std::string path = entry.get<std::string>();
    // The entry goes in empty before the read. If the read fails it stays empty, so a bad path
    // named again gives none at once, without a second read or log line.
    auto [it, fresh] = loaded_.try_emplace(path);
    if (!fresh) return it->second;
    auto json = engine::Assets::LoadJson(path);
    if (!json) {
      Fail(origin_, "the skill asset " + path + " cannot be read");
      return nullptr;
    }
    it->second = Skill::FromJson(*json, path);
    return it->second;
  }

 private:
  std::string_view origin_;
  std::map<std::string, std::shared_ptr<const Skill>> loaded_;
};

}  // namespace

std::shared_ptr<const Skill> SkillSetScriptable::GetSkillByID(int skillID) const {
  for (const auto& skill : skillList) {
    // Pointers are compared for null first, since skillList is public and may be filled by hand.
    if (skill && static_cast<int>(skill->skillID) == skillID) return skill;
  }
  return nullptr;
}

const SkillSetScriptable::SkillSet* SkillSetScriptable::GetSkillSet(int dogID) const {
  if (dogID < 0 || static_cast<std::size_t>(dogID) >= skillSet.size()) {
    engine::Log::Error("SkillSet: no skills for dog id " + std::to_string(dogID));
    return nullptr;
  }
  // Points into the vector, so it holds only while the catalogue lives and its sets are unchanged.
  return &skillSet[static_cast<std::size_t>(dogID)];
}

std::shared_ptr<const SkillSetScriptable> SkillSetScriptable::Load(std::string_view assetPath) {
  auto json = engine::Assets::LoadJson(assetPath);
  if (!json || !json->is_object()) {
    Fail(assetPath, "the catalogue asset cannot be read");
    return nullptr;
  }
  auto list = json->find("skillList");
  auto sets = json->find("skillSet");
  if (list == json->end() || !list->is_array() || sets == json->end() || !sets->is_array()) {
    Fail(assetPath, "no skillList or no skillSet");
    return nullptr;
  }
  Loader loader(assetPath);
  auto catalogue = std::make_shared<SkillSetScriptable>();
  for (const auto& entry : *list) {
    // Failed skills are dropped here, so a position in skillList says nothing about the id.
    if (auto skill = loader.Get(entry)) catalogue->skillList.push_back(std::move(skill));
  }
  for (const auto& entry : *sets) {
    SkillSet set;
    if (entry.is_object()) {
      const char* names[] = {"skill1", "skill2", "skill3"};
      std::shared_ptr<const Skill>* slots[] = {&set.skill1, &set.skill2, &set.skill3};
      for (int i = 0; i < 3; ++i) {
        auto it = entry.find(names[i]);
        if (it == entry.end()) {
          // The set is appended only after its slots are filled, so the current size is this dog's
          // id.
          Fail(assetPath, "dog " + std::to_string(catalogue->skillSet.size()) + " has no " + names[i]);
          continue;
        }
        *slots[i] = loader.Get(*it);
      }
    } else {
      Fail(assetPath, "the skills of dog " + std::to_string(catalogue->skillSet.size()) + " are not an object");
    }
    // Appended even when empty or malformed: dropping dog 1's entry would give dog 1 the skills of
    // dog 2.
    catalogue->skillSet.push_back(std::move(set));
  }
  return catalogue;
}

std::shared_ptr<const SkillSetScriptable> SkillSetScriptable::Shipped() {
  // A failed read is kept too: later calls return none without trying again.
  static const std::shared_ptr<const SkillSetScriptable> shipped = Load("Skills/SkillSet");
  return shipped;
}
