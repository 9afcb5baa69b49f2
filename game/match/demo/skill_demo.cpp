/*
 * Plays one skill in a short scripted match with four dogs, records what each frame showed and
 * prints the record as text. Run looks the skill up and hands a SkillDemoMode to
 * MatchRunner::Play, which drives it through its hooks. SceneBuilt has to come first, since the
 * later hooks use the pointers it stores; Starting equips the dogs, Started takes the baseline,
 * BeforeFrame aims and uses, and AfterFrame stores a snapshot. Packet watchers and a message
 * handler fill two lists in between, which AfterFrame empties into the frame.
 */
#include "game/match/demo/skill_demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/random_helper.h"
#include "framework/services/demo/demo_root.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/input/player_input.h"
#include "game/match/match_events.h"
#include "game/match/match_packets.h"
#include "game/match/match_runner.h"
#include "game/match/match_scene.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_message.h"
#include "game/match/skills/skill_packets.h"
#include "game/match/skills/skill_replication.h"
#include "game/match/skills/skill_set_scriptable.h"

namespace SkillDemo {

namespace {

using MatchRunner::kFrameTime;
constexpr int kAimFrame = 10;  // the button goes down
constexpr int kUseFrame = 15;  // and comes up: the use
constexpr int kDogs = 4;
constexpr std::uint32_t kSeed = 1;  // every draw of an effect, so a run repeats

// The player walks east across open ground; a rival stands in its way, one
// beside it and one far off. Breeds are the catalogue's first four.
struct Place {
  const char* name;
  engine::Vector3 at;
  float yaw;
};
// Indexed by player number, which Placed also uses as the breed index. Yaw 0 faces +z, so 90 turns
// the user east towards Ahead, 7 units away on the same z. Beside stands 2.8 off that line and Far
// 12.
constexpr Place kPlaces[kDogs] = {{"Player", {3, 0, 4}, 90},
                                  {"Ahead", {10, 0, 4}, 270},
                                  {"Beside", {6, 0, 6.8f}, 180},
                                  {"Far", {10, 0, -8}, 0}};
constexpr int kBonesticksOfRivals = 2;

// Steers east all the time.
class Stride : public PlayerInput {
 protected:
  void Update() override { _movementDirection = engine::Vector3{1, 0, 0}; }
};

// The longest time among the skill's parameters at this level: how long
// the scene runs after the use, with a margin (at least five seconds).
float Span(const Skill& skill, int level) {
  float longest = 0;
  // Parameters count from 1; those without units or not in seconds are passed over. A longest time
  // of 4 gives a span of 7 seconds, while 1 gives 4 and is raised to 5.
  for (int n = 1; n <= 6; ++n)
    if (const auto units = skill.ParamUnits(n); units && *units == "UNIT_SECOND")
      longest = std::max(longest, Skill::GetParamValue(level, skill.ParamValueMin(n), skill.ParamValueMax(n)));
  return std::max(5.0f, longest + 3);
}

// Takes the first live effect with this id, since a reference in the list may come back null. A
// null result marks the skill as having no effect, and the mode then never uses it.
SkillReplication* EffectOf(const SkillCenter& center, Skill_ID skill) {
  for (const auto& ref : center.Effects())
    if (SkillReplication* effect = ref.Get(); effect && effect->skillID == skill) return effect;
  return nullptr;
}

std::string Text(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", static_cast<double>(v));
  return s;
}

// Copies the values out, so a snapshot stays as it was while the match runs on. The dog must have
// a participant, because parts.net is read unchecked; Placed leaves that option at its default of
// true.
Dog StateOf(const MatchDog::Parts& parts, const SkillCenter& center, const SkillReplication* effect) {
  Dog d;
  d.player = parts.net->PlayerNumber();
  d.position = parts.object->transform()->position();
  d.speed = parts.movement->speedMovement;
  d.tank = parts.glorp->peeAmount;
  d.peeing = parts.glorp->IsPeeing();
  d.rooted = parts.movement->IsMovementAffectedBySkill();
  d.held = parts.movement->IsHeld();
  if (const auto* skills = parts.object->GetComponent<PlayerSkills>()) {
    d.bonesticks = skills->CurrentBonesticks();
    d.immune = skills->Immunity();
  }
  if (const auto* selector = parts.object->GetComponent<DogSelector>()) d.colourSlot = selector->ColorID();
  // The centre and the effect can each time a stun on the same dog; the longer one is reported.
  d.stun = std::max(center.StunTimer(d.player), effect ? effect->StunTimeLeft(d.player) : 0.0f);
  return d;
}

// A change a skill makes, against the dog as it started.
bool Affected(const Dog& now, const Dog& start) {
  // Rooted, held and stunned count whatever the start was; the rest count only as a difference
  // from it. The tank alone has a tolerance: a drift of 0.00005 is ignored, one of 0.001 is not.
  return now.rooted || now.held || now.stun > 0 || now.colourSlot != start.colourSlot ||
         now.speed != start.speed || now.immune != start.immune || now.bonesticks != start.bonesticks ||
         std::fabs(now.tank - start.tank) > 1e-4f;
}

}  // namespace

namespace {

// The demonstration as a mode of the match runner: the four dogs in their
// places, the user's skill in its first slot with its cost in hand, the aim
// and the use at their frames, each frame's facts.
class SkillDemoMode final : public MatchRunner::Mode {
 public:
  // Keeps a reference to the skill, and Starting puts its address in a slot, so the skill must
  // outlive the mode.
  SkillDemoMode(Skill_ID id, const Skill& skill) : skill_(skill) { result_.skill = id; }

  // Player p's dog in its place: the user strides east, the rivals stand.
  static MatchScene::Dog Placed(int p) {
    MatchScene::Dog dog;
    dog.breed = p;
    MatchDog::Options& o = dog.options;
    o.name = kPlaces[p].name;
    o.playerNumber = p;
    o.isAI = p > 0;  // rivals this client drives, standing
    o.control = MatchDog::Control::None;
    o.position = kPlaces[p].at;
    o.yawDegrees = kPlaces[p].yaw;
    // MatchDog::Create passes a level above 0 to the participant, and DogLevel::LevelOf prefers
    // that to the saved record, so the player's own progress does not change the run.
    o.level = 1;
    if (p == 0)
      dog.setUp = [](const MatchDog::Parts& parts) {
        // Control::None adds no input, so the one Stride is given to both the movement and the
        // tank.
        auto* stride = parts.object->AddComponent<Stride>();
        parts.movement->SetInputModule(stride);
        parts.glorp->_input = stride;
      };
    else
      dog.setUp = [](const MatchDog::Parts& parts) { parts.object->GetComponent<PlayerSkills>()->SetAsAIPlayer(); };
    return dog;
  }

  bool SceneBuilt(MatchScene::Scene& scene) override {
    // Placed takes breeds 0 to 3, so fewer than four cannot fill the scene. Checking before the
    // watchers are set means a refused scene leaves none behind.
    if (!scene.skills || scene.breeds->list.size() < kDogs) return false;
    scene_ = &scene;
    center_ = scene.skills;
    result_.useFrame = kUseFrame;
    // The watcher captures this mode and lives outside it, so Ended must remove it before Run's
    // local mode goes away. Only the pee state packet carries a flag; the others are written with
    // their amount.
    MatchPackets::SetWatcher([this](const MatchPackets::Packet& p) {
      sent_.push_back("op " + std::to_string(p.opCode) + " player " + std::to_string(p.player) +
                      (p.opCode == MatchPackets::OC_GAMEPLAY_PEE_STATE ? " peeing " + std::to_string(p.flag)
                                                                       : " tank " + Text(p.amount)));
    });
    // The wording matters: Print counts uses by the start of this text, and the tests compare
    // whole strings such as "op 600 player 0 value 5".
    SkillPackets::SetWatcher([this](const SkillPackets::Packet& p) {
      sent_.push_back("op " + std::to_string(p.opCode) + " player " + std::to_string(p.player) + " value " +
                      std::to_string(p.value));
    });
    on_.On<SkillMessageData>(UsedEvents::SendIngameSkillMessage, [this](const SkillMessageData& m) {
      // The victim list may be null or empty, and then the text ends after the user, without "
      // on".
      std::string victims;
      if (m.victimIDs)
        for (int v : *m.victimIDs) victims += " " + std::to_string(v);
      messages_.push_back(std::string(SkillIdName(m.skillID)) + " by " + std::to_string(m.userID) +
                          (victims.empty() ? "" : " on" + victims));
    });
    return true;
  }

  // The user's first slot holds the skill, usable at the start.
  void Starting() override {
    effect_ = EffectOf(*center_, result_.skill);
    result_.hasEffect = effect_ != nullptr;
    skills_ = scene_->dogs.front().object->GetComponent<PlayerSkills>();
    skills_->skill1 = &skill_;
    skills_->cooldownPercentageOnMatchStart = 1;
    // Exactly the cost, so paying for the use leaves 0.
    skills_->SetCurrentBonesticks(skill_.cost);
    for (std::size_t p = 1; p < scene_->dogs.size(); ++p)
      scene_->dogs[p].object->GetComponent<PlayerSkills>()->SetCurrentBonesticks(kBonesticksOfRivals);
  }

  void Started() override {
    // Taken after Starting has handed out the bonesticks; taken earlier, that gift could itself
    // look like a change. Entry p belongs to dog p, as AfterFrame relies on.
    for (const MatchDog::Parts& dog : scene_->dogs) start_.push_back(StateOf(dog, *center_, effect_));
    // Without an effect a second after the use shows all there is to see.
    const float span = effect_ ? Span(skill_, scene_->dogs.front().net->PlayerLevel()) : 1.0f;
    // The span counts from the use, not from the first frame, and rounding up keeps it from being
    // cut short by part of a frame.
    frames_ = kUseFrame + static_cast<int>(std::ceil(span / kFrameTime));
  }

  void BeforeFrame(int f) override {
    // Acting before the frame runs puts the resulting packets into the record of the same frame.
    // The aim is shown even for a skill without an effect.
    if (f == kAimFrame) skills_->ShowSkillRange(1);
    // A use without an effect would only be refused: there is nothing to show.
    if (f == kUseFrame && result_.hasEffect) skills_->UseSkill(1);
  }

  bool AfterFrame(int f) override {
    Frame out;
    out.frame = f;
    if (effect_) out.effect = effect_->StateText();
    for (std::size_t p = 0; p < scene_->dogs.size(); ++p) {
      out.dogs.push_back(StateOf(scene_->dogs[p], *center_, effect_));
      // Player 0 is left out, so the user's own speed or immunity never makes it a victim.
      if (p > 0 && Affected(out.dogs.back(), start_[p])) out.affected.push_back(static_cast<int>(p));
    }
    if (const GridGenerator* grid = scene_->arena.grid) {
      // A team without a count is stored as 0, so paint always has its four numbers in team order.
      const GlorpCounter::GlorpMapData map = grid->GetGlorpMapData();
      out.paint = {map.team1.value_or(0), map.team2.value_or(0), map.team3.value_or(0), map.team4.value_or(0)};
    }
    // Swapping in empty lists gives each packet and message to one frame only. Whatever was sent
    // between SceneBuilt and the first frame lands in that first frame.
    out.sent = std::exchange(sent_, {});
    out.messages = std::exchange(messages_, {});
    result_.frames.push_back(std::move(out));
    // Frame frames_ is recorded before this turns true, so it is part of the result.
    return f >= frames_;
  }

  void Ended() override {
    MatchPackets::SetWatcher({});
    SkillPackets::SetWatcher({});
  }

  Result& result() { return result_; }

 private:
  const Skill& skill_;
  MatchScene::Scene* scene_ = nullptr;
  SkillCenter* center_ = nullptr;
  SkillReplication* effect_ = nullptr;
  PlayerSkills* skills_ = nullptr;
  std::vector<Dog> start_;
  int frames_ = 0;
  std::vector<std::string> sent_, messages_;
  Zelvo::Subscriptions on_;
  Result result_;
};

}  // namespace

std::optional<Result> Run(Skill_ID skillId, std::string& error) {
  // The catalogue stays in scope until Run returns, because skill is only a bare pointer obtained
  // through it. A missing catalogue is reported like an unknown skill.
  const std::shared_ptr<const SkillSetScriptable> catalogue = SkillSetScriptable::Shipped();
  const Skill* skill = catalogue ? catalogue->GetSkillByID(static_cast<int>(skillId)).get() : nullptr;
  if (!skill) {
    error = "the skill catalogue has no skill " + std::string(SkillIdName(skillId));
    return std::nullopt;
  }
  SkillDemoMode mode(skillId, *skill);
  MatchRunner::Options run;
  run.seed = kSeed;
  run.clearAfter = true;
  run.scene = MatchScene::Stage();
  run.scene.dogs = kDogs;
  run.scene.dog = [](int p, const MatchScene::Scene&) { return SkillDemoMode::Placed(p); };
  if (!MatchRunner::Play(run, mode).built) {
    error = "the arena, the dog catalogue or the team palette cannot be read";
    return std::nullopt;
  }
  // The frames hold copied values, so they remain usable once the scene is gone.
  return std::move(mode.result());
}

void Print(const Result& r, std::ostream& out) {
  out << "glorp: skill " << SkillIdName(r.skill) << " (" << static_cast<int>(r.skill)
      << "), four dogs in the arena; player 0 aims at frame " << kAimFrame;
  if (r.hasEffect)
    out << " and uses it at frame " << r.useFrame << '\n';
  else
    out << '\n' << "skill " << SkillIdName(r.skill) << " has no effect to show: player 0 does not use it\n";
  char line[160];
  for (const Frame& f : r.frames) {
    out << "frame " << f.frame << " effect " << (f.effect.empty() ? "idle" : f.effect);
    for (const Dog& d : f.dogs) {
      std::snprintf(line, sizeof line, " | %d (%.2f, %.2f) speed %.1f tank %.2f bones %d", d.player,
                    static_cast<double>(d.position.x), static_cast<double>(d.position.z),
                    static_cast<double>(d.speed), static_cast<double>(d.tank), d.bonesticks);
      out << line;
      // MatchDog::Create sets the colour slot to the player number, so a difference means the dog
      // currently paints for someone else.
      if (d.colourSlot != d.player) out << " paints for " << d.colourSlot;
      if (d.stun > 0) out << " stun " << Text(d.stun);
      if (d.rooted) out << " rooted";
      if (d.held) out << " held";
      if (d.immune) out << " immune";
      if (d.peeing) out << " peeing";
    }
    out << " | affected";
    if (f.affected.empty()) out << " none";
    for (int a : f.affected) out << ' ' << a;
    out << " | paint";
    for (int c : f.paint) out << ' ' << c;
    for (const std::string& s : f.sent) out << " [" << s << ']';
    for (const std::string& m : f.messages) out << " [message " << m << ']';
    out << '\n';
  }
  // What the whole run came to.
  std::vector<int> ever;
  int uses = 0, messages = 0;
  for (const Frame& f : r.frames) {
    // Each dog is listed once however many frames it was affected in: {2} followed by {1, 2} ends
    // as "1 2" after the sort.
    for (int a : f.affected)
      if (std::find(ever.begin(), ever.end(), a) == ever.end()) ever.push_back(a);
    // The space after 600 keeps a longer op number with the same first digits from counting.
    for (const std::string& s : f.sent) uses += s.starts_with("op 600 ") ? 1 : 0;
    messages += static_cast<int>(f.messages.size());
  }
  std::sort(ever.begin(), ever.end());
  out << "summary: " << r.frames.size() << " frames, uses sent " << uses << ", dogs affected";
  if (ever.empty()) out << " none";
  for (int a : ever) out << ' ' << a;
  out << ", in-match messages " << messages << ", paint at the end";
  // back() on an empty list is undefined, so a result without frames prints no paint numbers.
  if (!r.frames.empty())
    for (int c : r.frames.back().paint) out << ' ' << c;
  out << '\n';
}

// Returns 0 after printing, or 2 with the reason on err and nothing written to out.
int RunAndPrint(Skill_ID skill, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<Result> result = Run(skill, error);
  if (!result) {
    err << "glorp: skill demo: " << error << '\n';
    return 2;
  }
  Print(*result, out);
  return 0;
}

}  // namespace SkillDemo
