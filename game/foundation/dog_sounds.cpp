/*
 * Turns calls made by name into play and stop requests to the sound service, using clips parsed
 * from a JSON asset. Load fills a set of clips through ReadClip and keeps it per path; a component
 * holds its own copy of the pointers to those clips. Awake registers the callable names, and Start
 * then looks up the player and timeline links and subscribes to the two match events that silence
 * the loops. Play operations pick a clip, some after asking Guarded, and end in AtDog or Flat,
 * while stop operations end in Stop; these three test the service and the clip, so operations can
 * pass unset fields.
 */
#include "game/foundation/dog_sounds.h"

#include <any>
#include <map>
#include <string>

#include "engine/files/assets.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"

namespace {

using Clip = DogSoundClips::Clip;

// Read afresh on every call rather than stored, and it may be null, so each caller tests it.
Zelvo::Sound::SoundManager* Sound() { return Comp::MainGame::soundManager; }

// Arguments of calls by name: numbers come as float or int, flags as bool too.
float ArgFloat(const std::any& a, float fallback = 0) {
  // The pointer form of any_cast gives null on a type mismatch instead of throwing. It matches the
  // exact type only, which is why each numeric type needs its own line.
  if (auto* f = std::any_cast<float>(&a)) return *f;
  if (auto* d = std::any_cast<double>(&a)) return static_cast<float>(*d);
  if (auto* i = std::any_cast<int>(&a)) return static_cast<float>(*i);
  if (auto* b = std::any_cast<bool>(&a)) return *b ? 1.0f : 0.0f;
  return fallback;
}
// A float is cut towards zero, so 2.9 becomes 2. An empty argument gives the fallback.
int ArgInt(const std::any& a, int fallback = 0) {
  if (auto* i = std::any_cast<int>(&a)) return *i;
  if (auto* f = std::any_cast<float>(&a)) return static_cast<int>(*f);
  if (auto* b = std::any_cast<bool>(&a)) return *b ? 1 : 0;
  return fallback;
}

// Bounds-checked lookup for indices that arrive from outside. With three clips, 0 to 2 give a
// pointer into the vector, while -1 and 3 give null. The entry found may itself be an unset clip,
// so callers that play it test both levels.
const Clip* At(const std::vector<Clip>& clips, int index) {
  return index >= 0 && index < static_cast<int>(clips.size()) ? &clips[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

// ---- the asset ----

bool DogSoundClips::ReadClip(const nlohmann::json& j, const std::string& where, Clip& out, std::string& error) {
  // Null counts as success and leaves out untouched, so the caller must pass in an empty clip for
  // it to mean "no sound".
  if (j.is_null()) return true;
  if (!j.is_object()) {
    error = where + " must be a clip or null";
    return false;
  }
  auto a = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
  std::string name;
  // The -1 marks a missing length and fails the check below; the fades default to one second.
  float length = -1, fadeIn = 1, fadeOut = 1;
  try {
    for (const auto& [key, value] : j.items()) {
      if (key == "clip") name = value.get<std::string>();
      else if (key == "length") length = value.get<float>();
      else if (key == "volume") a->volume = value.get<float>();
      else if (key == "pitch") a->pitch = value.get<float>();
      else if (key == "loop") a->loop = value.get<bool>();
      else if (key == "mute") a->mute = value.get<bool>();
      else if (key == "factor3D") a->factor3D = value.get<float>();
      else if (key == "maxSoundsAtOnce") a->maxSoundsAtOnce = value.get<int>();
      else if (key == "minDistance") a->minDistance = value.get<float>();
      else if (key == "maxDistance") a->maxDistance = value.get<float>();
      else if (key == "fadeIn") fadeIn = value.get<float>();
      else if (key == "fadeOut") fadeOut = value.get<float>();
      else {
        // Unknown keys are refused rather than skipped, so a misspelt setting shows up as a load
        // error instead of a silently kept default.
        error = where + ": unknown setting \"" + key + "\"";
        return false;
      }
    }
  } catch (const nlohmann::json::exception&) {
    // value.get throws when the JSON type does not fit; catching it here turns a bad asset into an
    // ordinary error message.
    error = where + ": a setting has the wrong type";
    return false;
  }
  // Written as a negation so that a NaN length is refused along with zero and negative ones.
  if (name.empty() || !(length > 0)) {
    error = where + " needs a \"clip\" name and a positive \"length\"";
    return false;
  }
  a->audio = engine::AudioClip::Create(name, length);
  // The volume curve rises from 0 to 1 over fadeIn, and the next one falls from 1 to 0 over
  // fadeOut. A zero or negative time does not mean "no fade": it falls back to 1, so 0.5 gives a
  // half-second ramp but 0 gives a full second.
  a->fadeInCurve = engine::AnimationCurve::Linear(0, 0, fadeIn > 0 ? fadeIn : 1, 1);
  a->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, fadeOut > 0 ? fadeOut : 1, 0);
  // Assigned only once everything has passed, so a failed read never leaves a half-filled clip in
  // out.
  out = std::move(a);
  return true;
}

std::shared_ptr<const DogSoundClips> DogSoundClips::Load(std::string_view assetPath) {
  // Allocated once and never deleted, so the cache outlives static destruction at exit. The
  // std::less<> comparator lets a string_view be looked up without building a string.
  static auto* cache = new std::map<std::string, std::shared_ptr<const DogSoundClips>, std::less<>>();
  if (auto it = cache->find(assetPath); it != cache->end()) return it->second;
  auto json = engine::Assets::LoadJson(assetPath);
  // Failures are not put in the cache, so a later call for the same path tries to load it again
  // and logs again.
  if (!json || !json->is_object()) {
    engine::Log::Error("DogSounds: no sound asset at " + std::string(assetPath));
    return nullptr;
  }
  auto clips = std::make_shared<DogSoundClips>();
  DogSoundClips& c = *clips;
  // Maps asset keys to fields of the new object. A clip field added to the struct needs an entry
  // here or in the list table below, or its key is refused as unknown.
  const std::map<std::string_view, Clip*> single{
      {"barkSounds", &c.barkSounds}, {"ruff", &c.ruff}, {"snore", &c.snore}, {"pant", &c.pant},
      {"excitedPant", &c.excitedPant}, {"relaxedPant", &c.relaxedPant}, {"sniff", &c.sniff},
      {"waterShake", &c.waterShake}, {"grunt", &c.grunt}, {"sigh", &c.sigh}, {"dig", &c.dig}, {"yawn", &c.yawn},
      {"snort", &c.snort}, {"slurp", &c.slurp}, {"scratchEar", &c.scratchEar}, {"kickTap", &c.kickTap},
      {"scaredMultiplayer", &c.scaredMultiplayer}, {"fartMultiplayer", &c.fartMultiplayer},
      {"eatingLoopSound", &c.eatingLoopSound}, {"drinkingLoopSound", &c.drinkingLoopSound},
      {"drinkingLoopSound3D", &c.drinkingLoopSound3D}, {"anxiousLoop", &c.anxiousLoop}, {"sadLoop", &c.sadLoop},
      {"sadIdle", &c.sadIdle}, {"sadIdleBreaker", &c.sadIdleBreaker}, {"anxiousIdleBreaker", &c.anxiousIdleBreaker},
      {"frightenedBreaker", &c.frightenedBreaker}, {"happyIdleBreaker", &c.happyIdleBreaker},
      {"naughtyIdle", &c.naughtyIdle}, {"naughtyBreaker", &c.naughtyBreaker},
      {"cuteBreakerSound", &c.cuteBreakerSound}};
  const std::map<std::string_view, std::vector<Clip>*> lists{
      {"stepSounds", &c.stepSounds}, {"stepSoundsPlayer", &c.stepSoundsPlayer}, {"skillSounds", &c.skillSounds},
      {"snortSounds", &c.snortSounds}, {"petMinigameSounds", &c.petMinigameSounds}};
  std::string error;
  for (const auto& [key, value] : json->items()) {
    if (auto s = single.find(key); s != single.end()) {
      // The first problem ends the whole load, and the key serves as the location in the message.
      if (!ReadClip(value, key, *s->second, error)) break;
    } else if (auto l = lists.find(key); l != lists.end()) {
      if (!value.is_array()) {
        error = key + " must be a list of clips";
        break;
      }
      for (std::size_t i = 0; i < value.size() && error.empty(); ++i) {
        // Declared inside the loop because ReadClip leaves it untouched for a null entry; a
        // variable kept across rounds would repeat the previous clip.
        Clip clip;
        // A null entry is still pushed, as an unset clip, so later entries keep their authored
        // index. The third skill sound reports its errors as "skillSounds[2]".
        if (ReadClip(value[i], key + "[" + std::to_string(i) + "]", clip, error)) l->second->push_back(clip);
      }
      if (!error.empty()) break;
    } else {
      error = "unknown sound \"" + key + "\"";
      break;
    }
  }
  // The partly filled set is dropped here, before it can reach the cache.
  if (!error.empty()) {
    engine::Log::Error("DogSounds: " + std::string(assetPath) + ": " + error);
    return nullptr;
  }
  (*cache)[std::string(assetPath)] = clips;
  return clips;
}

// ---- the component ----

void DogSounds::Awake() {
  // The dog's animations and timelines call these by name.
  const std::pair<const char*, void (DogSounds::*)()> plain[] = {
      {"Bark", &DogSounds::Bark}, {"Bark_Playable", &DogSounds::Bark_Playable}, {"Step", &DogSounds::Step},
      {"Step_Playable", &DogSounds::Step_Playable}, {"Ruff", &DogSounds::Ruff}, {"Snore", &DogSounds::Snore},
      {"Pant", &DogSounds::Pant}, {"Sniff", &DogSounds::Sniff}, {"Sniff_Loop", &DogSounds::Sniff_Loop},
      {"WaterShake", &DogSounds::WaterShake}, {"Grunt", &DogSounds::Grunt},
      {"Grunt_Playable", &DogSounds::Grunt_Playable}, {"Sigh", &DogSounds::Sigh},
      {"StartScaredMultiplayer", &DogSounds::StartScaredMultiplayer},
      {"StartFartMultiplayer", &DogSounds::StartFartMultiplayer}, {"StartAnxiousLoop", &DogSounds::StartAnxiousLoop},
      {"StartRelaxedPant", &DogSounds::StartRelaxedPant}, {"StartSadLoop", &DogSounds::StartSadLoop},
      {"StartExcitedPant", &DogSounds::StartExcitedPant}, {"PlayEatingSound", &DogSounds::PlayEatingSound},
      {"Dig", &DogSounds::Dig}, {"Yawn", &DogSounds::Yawn}, {"Yawn_Playable", &DogSounds::Yawn_Playable},
      {"Slurp", &DogSounds::Slurp}, {"Slurp_Playable", &DogSounds::Slurp_Playable}, {"Cute", &DogSounds::Cute},
      {"Cute_Playable", &DogSounds::Cute_Playable}, {"ScratchEar", &DogSounds::ScratchEar},
      {"ScratchEar_Playable", &DogSounds::ScratchEar_Playable}, {"KickTap", &DogSounds::KickTap},
      {"KickTap_Playable", &DogSounds::KickTap_Playable}, {"Sad", &DogSounds::Sad},
      {"Sad_Playable", &DogSounds::Sad_Playable}, {"Anxious", &DogSounds::Anxious},
      {"Anxious_Playable", &DogSounds::Anxious_Playable}, {"Frightened", &DogSounds::Frightened},
      {"Frightened_Playable", &DogSounds::Frightened_Playable}, {"Happy", &DogSounds::Happy},
      {"Happy_Playable", &DogSounds::Happy_Playable}, {"Naughty", &DogSounds::Naughty},
      {"NaughtyBreaker", &DogSounds::NaughtyBreaker}, {"NaughtyBreaker_Playable", &DogSounds::NaughtyBreaker_Playable},
      {"PlayPetMinigameSound", &DogSounds::PlayPetMinigameSound}, {"StopRelaxedPant", &DogSounds::StopRelaxedPant},
      {"StopExcitedPant", &DogSounds::StopExcitedPant}, {"StopPant", &DogSounds::StopPant},
      {"StopSnore", &DogSounds::StopSnore}, {"StopSniff", &DogSounds::StopSniff},
      {"StopScaredMultiplayer", &DogSounds::StopScaredMultiplayer}, {"StopAnxiousLoop", &DogSounds::StopAnxiousLoop},
      {"StopSadLoop", &DogSounds::StopSadLoop}, {"StopDigging", &DogSounds::StopDigging},
      {"StopEatingSound", &DogSounds::StopEatingSound}, {"StopFartMultiplayer", &DogSounds::StopFartMultiplayer},
      {"StopFXLoops", &DogSounds::StopFXLoops}};
  // The method pointer is copied into the lambda because the table is local and gone once Awake
  // returns.
  for (const auto& [name, method] : plain) RegisterMethod(name, [this, m = method] { (this->*m)(); });
  // Snort with a number plays that entry of snortSounds; without, the single snort.
  RegisterMethod("Snort", [this](const std::any& a) { a.has_value() ? Snort(ArgInt(a)) : Snort(); });
  // Only an empty argument picks the single snort; a 0 counts as given and plays snortSounds[0].
  RegisterMethod("Snort_Playable",
                 [this](const std::any& a) { a.has_value() ? Snort_Playable(ArgInt(a)) : Snort_Playable(); });
  // Without an argument the probability is 0.
  RegisterMethod("SnortProbability", [this](const std::any& a) { SnortProbability(ArgFloat(a)); });
  RegisterMethod("SnortProbability_Playable", [this](const std::any& a) { SnortProbability_Playable(ArgFloat(a)); });
  RegisterMethod("SadIdle", [this](const std::any& a) { SadIdle(ArgFloat(a)); });
  RegisterMethod("PlaySkillSound", [this](const std::any& a) { PlaySkillSound(ArgInt(a)); });
  RegisterMethod("StopSkillSound", [this](const std::any& a) { StopSkillSound(ArgInt(a)); });
  // The flag goes through ArgInt, so true, 1 and 1.0 all select the 3D clip, while no argument, or
  // 0.5 cut to 0, selects the flat one.
  RegisterMethod("PlayDrinkingSound", [this](const std::any& a) { PlayDrinkingSound(ArgInt(a) != 0); });
  RegisterMethod("StopDrinkingSound", [this](const std::any& a) { StopDrinkingSound(ArgInt(a) != 0); });
}

void DogSounds::Start() {
  _netPlayerController = FaceOnParent<MatchPlayerInfo>(*this);
  _playableDirector = gameObject()->GetComponent<engine::TimelinePlayer>();
  // Until the component is destroyed.
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::EndMatch, Zelvo::Callback<>::Bind<&DogSounds::StopFXLoops>(this)));
  Keep(Zelvo::Notifications<>::Connect(UsedEvents::OnMatchFound, Zelvo::Callback<>::Bind<&DogSounds::StopFXLoops>(this)));
}

// Can be true only for a menu dog; in a match it never mutes anything. When the stored link is
// empty, as before Start has run, the timeline is looked up on the object again for this call.
bool DogSounds::Guarded() const {
  const engine::TimelinePlayer* player = _playableDirector.Get();
  if (!player && gameObject()) player = gameObject()->GetComponent<engine::TimelinePlayer>();
  return isMenuDog && player && player->isPlaying();
}

// False when no MatchPlayerInfo was found on a parent, so such a dog counts as somebody else's.
bool DogSounds::IsLocalHuman() const {
  const MatchPlayerInfo* net = _netPlayerController.Get();
  return net && net->IsPlayer() && !net->IsAI();
}

// The sound service ignores an unset clip.
void DogSounds::AtDog(const Clip& clip, bool fadein) {
  if (auto* sound = Sound(); sound && clip) sound->PlayFX(clip, fadein, transform());
}

// Static, since no dog's position is involved.
void DogSounds::Flat(const Clip& clip, bool fadein) {
  if (auto* sound = Sound(); sound && clip) sound->PlayFX(clip, fadein);
}

// StopFX is given only the clip, not the dog. Dogs assigned the same loaded asset hold the same
// clip pointers, so keep that in mind when adding a stop.
void DogSounds::Stop(const Clip& clip, bool fadeout) {
  if (!clip) return;
  if (auto* sound = Sound()) sound->StopFX(clip, fadeout);
}

void DogSounds::PlayRandomAtDog(const std::vector<Clip>& clips) {
  if (clips.empty()) return;
  // The draw is used directly as an index, so it must stay below the upper bound: four clips need
  // 0 to 3. An unset entry keeps its share of the draws and makes that call silent.
  const Clip& clip = clips[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
  if (clip) AtDog(clip);
}

// ---- play ----

void DogSounds::Bark() {
  if (!Guarded()) AtDog(barkSounds);  // the service ignores a missing clip
}
void DogSounds::Bark_Playable() { AtDog(barkSounds); }

void DogSounds::Step() {
  // A menu dog uses the player's steps without asking for a MatchPlayerInfo.
  if (isMenuDog) {
    if (Guarded()) return;
    PlayRandomAtDog(stepSoundsPlayer);
    return;
  }
  PlayRandomAtDog(IsLocalHuman() ? stepSoundsPlayer : stepSounds);
}
// Uses the player's steps whoever owns the dog.
void DogSounds::Step_Playable() { PlayRandomAtDog(stepSoundsPlayer); }

void DogSounds::Ruff() { AtDog(ruff); }
void DogSounds::Snore() { AtDog(snore); }
void DogSounds::Pant() { AtDog(pant); }
void DogSounds::Sniff() {
  if (!Guarded()) AtDog(sniff);
}
// Serves as the unguarded counterpart of Sniff; both play the same clip, so StopSniff ends either.
void DogSounds::Sniff_Loop() { AtDog(sniff); }
void DogSounds::WaterShake() { AtDog(waterShake); }
void DogSounds::Grunt() {
  if (!Guarded()) AtDog(grunt);
}
void DogSounds::Grunt_Playable() { AtDog(grunt); }
void DogSounds::Sigh() { AtDog(sigh); }
void DogSounds::StartScaredMultiplayer() { AtDog(scaredMultiplayer); }
void DogSounds::StartFartMultiplayer() { AtDog(fartMultiplayer); }
void DogSounds::PlaySkillSound(int soundNumber) {
  // An out-of-range number and an unset entry are both silent.
  if (const Clip* c = At(skillSounds, soundNumber); c && *c) AtDog(*c);
}
// The two variants are separate clips, so StopDrinkingSound must get the same flag that started
// the sound.
void DogSounds::PlayDrinkingSound(bool is3DSound) {
  if (is3DSound)
    AtDog(drinkingLoopSound3D);
  else
    Flat(drinkingLoopSound);
}
void DogSounds::StartAnxiousLoop() { Flat(anxiousLoop); }
void DogSounds::StartRelaxedPant() { Flat(relaxedPant); }
void DogSounds::StartSadLoop() { Flat(sadLoop); }
void DogSounds::StartExcitedPant() { Flat(excitedPant); }
void DogSounds::PlayEatingSound() { Flat(eatingLoopSound); }
// The one sound here that asks for a fade-in.
void DogSounds::Dig() { Flat(dig, true); }

// The shape of most flat sounds: guarded, then played if the dog has it;
// the twin plays regardless.
#define GLORP_FLAT_PAIR(Name, field) \
  void DogSounds::Name() {           \
    if (!Guarded()) Flat(field);     \
  }                                  \
  void DogSounds::Name##_Playable() { Flat(field); }
// Each line defines a guarded method and its twin; the Snort line makes the overloads without a
// number. Some names differ from their clip: Sad plays sadIdleBreaker, not sadLoop or sadIdle.
GLORP_FLAT_PAIR(Yawn, yawn)
GLORP_FLAT_PAIR(Snort, snort)
GLORP_FLAT_PAIR(Slurp, slurp)
GLORP_FLAT_PAIR(Cute, cuteBreakerSound)
GLORP_FLAT_PAIR(ScratchEar, scratchEar)
GLORP_FLAT_PAIR(KickTap, kickTap)
GLORP_FLAT_PAIR(Sad, sadIdleBreaker)
GLORP_FLAT_PAIR(Anxious, anxiousIdleBreaker)
GLORP_FLAT_PAIR(Frightened, frightenedBreaker)
GLORP_FLAT_PAIR(Happy, happyIdleBreaker)
GLORP_FLAT_PAIR(NaughtyBreaker, naughtyBreaker)
#undef GLORP_FLAT_PAIR

void DogSounds::Snort(int sound) {
  if (Guarded()) return;
  if (const Clip* c = At(snortSounds, sound); c && *c) Flat(*c);
}
void DogSounds::Snort_Playable(int sound) {
  if (const Clip* c = At(snortSounds, sound); c && *c) Flat(*c);
}
void DogSounds::SnortProbability(float prob) {
  // The clip is tested before the draw, so a dog without a snort uses up no random number, unlike
  // in SadIdle.
  if (Guarded() || !snort) return;
  // With prob 0.25 a draw of 0.2 plays and one of 0.3 stays silent.
  if (engine::Random::Value() <= prob) Flat(snort);
}
void DogSounds::SnortProbability_Playable(float prob) {
  if (!snort) return;
  if (engine::Random::Value() <= prob) Flat(snort);
}
void DogSounds::SadIdle(float probability) {
  // A guarded call returns before the draw and so uses up no random number.
  if (Guarded()) return;
  // The draw comes before the clip test, so it is made even without a clip.
  if (engine::Random::Value() <= probability && sadIdle) Flat(sadIdle);
}
void DogSounds::Naughty() {
  if (!Guarded()) Flat(naughtyIdle);
}
// Picks like PlayRandomAtDog but plays flat, and it is not guarded.
void DogSounds::PlayPetMinigameSound() {
  if (petMinigameSounds.empty()) return;
  const Clip& clip =
      petMinigameSounds[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(petMinigameSounds.size())))];
  if (clip) Flat(clip);
}

// ---- stop ----

void DogSounds::StopRelaxedPant() { Stop(relaxedPant, false); }
// The stops down to StopDigging pass false and ask for no fade-out; those from StopEatingSound on
// pass true.
void DogSounds::StopExcitedPant() { Stop(excitedPant, false); }
void DogSounds::StopPant() { Stop(pant, false); }
void DogSounds::StopSnore() { Stop(snore, false); }
void DogSounds::StopSniff() { Stop(sniff, false); }
void DogSounds::StopScaredMultiplayer() { Stop(scaredMultiplayer, false); }
void DogSounds::StopAnxiousLoop() { Stop(anxiousLoop, false); }
void DogSounds::StopSadLoop() { Stop(sadLoop, false); }
void DogSounds::StopDigging() { Stop(dig, false); }
void DogSounds::StopEatingSound() { Stop(eatingLoopSound, true); }
void DogSounds::StopFartMultiplayer() { Stop(fartMultiplayer, true); }
void DogSounds::StopSkillSound(int soundNumber) {
  // Only the index needs testing here, because Stop itself skips an unset clip.
  if (const Clip* c = At(skillSounds, soundNumber)) Stop(*c, true);
}
void DogSounds::StopDrinkingSound(bool is3DSound) { Stop(is3DSound ? drinkingLoopSound3D : drinkingLoopSound, true); }

void DogSounds::StopFXLoops() {
  StopRelaxedPant();
  StopExcitedPant();
  // Both variants are stopped because the component does not record which one was started.
  StopDrinkingSound(true);
  StopDrinkingSound(false);
  StopPant();
  // For the same reason every skill sound is stopped, playing or not.
  for (int i = 0; i < static_cast<int>(skillSounds.size()); ++i) StopSkillSound(i);
  StopEatingSound();
  StopSnore();
  StopScaredMultiplayer();
  StopAnxiousLoop();
  StopSadLoop();
}
