/*
 * Plays a fixed script of sound requests through the sound manager and records the state of its
 * channels in each frame, then prints the record as changes. RunSoundDemo builds the assets and a
 * table of actions by frame number; in each frame it runs that frame's actions, steps the world
 * and copies the channels' state. PrintSoundDemo works on the copies alone, keeping the channels
 * seen so far and their last volumes, and leaves the comparison of texts to ChangeLines.
 */
#include "framework/services/demo/sound_demo.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "framework/services/demo/change_lines.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/sound/sound_manager.h"

namespace Zelvo::Sound {

namespace {

constexpr float kFrame = 1.0f / 30;
// 240 frames of 1/30 s make 8 s. The last request comes at frame 150, 5 s in, which leaves 3 s for
// its one-second fade.
constexpr int kFrames = 240;

AudioClipWrapperPtr Asset(const std::string& name, float length, bool loop, float volume = 1,
                          float fadeOutSeconds = 1, float fadeInSeconds = 1, int limit = 3) {
  auto a = std::make_shared<AudioClipWrapper>();
  a->audio = engine::AudioClip::Create(name, length);
  a->loop = loop;
  a->volume = volume;
  a->maxSoundsAtOnce = limit;
  // The curves run in seconds, out from 1 to 0 and in from 0 to 1; music_menu's 0.5 puts its
  // fade-out at 0 after half a second.
  a->fadeOutCurve = engine::AnimationCurve::Linear(0, 1, fadeOutSeconds, 0);
  a->fadeInCurve = engine::AnimationCurve::Linear(0, 0, fadeInSeconds, 1);
  return a;
}

ChannelState StateOf(const engine::AudioSource* s, const std::string& name) {
  ChannelState c;
  c.channel = name;
  // A missing source still gives a named row, with the defaults of ChannelState.
  if (!s) return c;
  c.clip = s->clip ? s->clip->name() : "";
  c.playing = s->isPlaying();
  c.paused = s->isPaused();
  c.volume = s->volume;
  return c;
}

}  // namespace

std::vector<SoundDemoFrame> RunSoundDemo() {
  Demo::EnsureRoot();
  SoundManager* sound = Game::GetManager<SoundManager>();
  if (!sound) sound = Game::AddManager<SoundManager>({std::any(32)});
  std::vector<SoundDemoFrame> frames;
  // Without a manager no frame is recorded, and the printer then writes just a summary of 0
  // frames.
  if (!sound) return frames;

  const auto pant = Asset("dog_pant_loop", 0.8f, true);
  const auto menu = Asset("music_menu", 30, true, 0.8f, 0.5f);
  const auto match = Asset("music_match", 40, true, 0.6f, 1, 3);
  const auto bark = Asset("voice_woof", 1.0f, false);
  const auto sniff = Asset("voice_sniff", 2.0f, false);
  const auto yip = Asset("voice_yip", 0.5f, false);
  const auto reveal = Asset("voice_reveal", 1.5f, false);

  // Frame → what the scenario asks for in it.
  std::map<int, std::vector<std::pair<std::string, std::function<void()>>>> script;
  // Actions of one frame run in the order added. They hold references to locals of this function,
  // so the script must not outlive it.
  auto at = [&](int frame, std::string what, std::function<void()> act) {
    script[frame].emplace_back(std::move(what), std::move(act));
  };
  at(1, "PlayMusic(music_menu)", [&] { sound->PlayMusic(menu, false); });
  // Four requests in one frame, one more than the clip's maxSoundsAtOnce of 3.
  for (int i = 0; i < 4; ++i) at(1, "PlayFX(dog_pant_loop)", [&] { sound->PlayFX(pant, false); });
  at(10, "PlayDialog(voice_woof)", [&] { sound->PlayDialog(bark, false, false); });
  at(10, "PlayDialog(voice_sniff, queued)", [&] { sound->PlayDialog(sniff, false, true); });
  at(10, "PlayDialog(voice_yip, queued)", [&] { sound->PlayDialog(yip, false, true); });
  at(30, "StopFX(dog_pant_loop)", [&] { sound->StopFX(pant, false); });
  at(31, "StopFX(dog_pant_loop)", [&] { sound->StopFX(pant, false); });
  at(45, "PlayMusic(music_match) cross-fade", [&] { sound->PlayMusic(match, true); });
  at(60, "PlayDialog(voice_reveal, forced)", [&] { sound->PlayDialog(reveal, true, false); });
  at(150, "StopFX(dog_pant_loop, fade)", [&] { sound->StopFX(pant, true); });

  const int pantId = pant->audio->GetInstanceID();
  for (int f = 1; f <= kFrames; ++f) {
    SoundDemoFrame frame;
    frame.frame = f;
    if (auto it = script.find(f); it != script.end())
      for (auto& [what, act] : it->second) {
        frame.requests.push_back(what);
        act();
      }
    // The step comes after the requests and before the reading, so a frame shows the state its own
    // requests led to.
    engine::World::Get().Step(kFrame);
    frame.time = f * static_cast<double>(kFrame);
    frame.loopCount = sound->LoopCount(pantId);
    frame.channels.push_back(StateOf(sound->MusicSource(), "Music"));
    frame.channels.push_back(StateOf(sound->DialogSource(), "AudioSourceDialog"));
    for (const auto& c : sound->EffectChannels()) {
      const engine::AudioSource* s = c.second().Get();
      // Effect channels that have no clip and are not playing are left out; PrintSoundDemo turns
      // the absence into "-".
      if (s && (s->clip || s->isPlaying()))
        frame.channels.push_back(StateOf(s, c.first() ? c.first()->Name() : std::string("?")));
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

void PrintSoundDemo(const std::vector<SoundDemoFrame>& frames, std::ostream& out) {
  Demo::ChangeLines lines(out);
  std::vector<std::string> seen;  // every channel that was busy, in the order first seen
  std::map<std::string, float> lastVolume;  // of the busy channels, the frame before
  int requests = 0;
  for (const SoundDemoFrame& f : frames) {
    lines.Value("loops", std::to_string(f.loopCount));
    for (const std::string& name : seen) {
      const auto busy = std::find_if(f.channels.begin(), f.channels.end(),
                                     [&](const ChannelState& c) { return c.channel == name; });
      if (busy == f.channels.end()) lines.Value(name, "");
    }
    std::map<std::string, float> volumes;
    for (const ChannelState& c : f.channels) {
      if (std::find(seen.begin(), seen.end(), c.channel) == seen.end()) seen.push_back(c.channel);
      // A fade is one change: "fading" or "rising" while the volume moves,
      // the volume once it rests.
      char vol[16];
      std::snprintf(vol, sizeof vol, "%.3f", c.volume);
      const auto was = lastVolume.find(c.channel);
      // Volumes 0.8, 0.6, 0.4, 0.4 give "0.800", "fading", "fading", "0.400": the repeated word is
      // equal text, so ChangeLines prints the fade once. A channel absent the frame before shows
      // its number.
      const std::string level = was == lastVolume.end() || was->second == c.volume ? vol
                                : c.volume < was->second                          ? "fading"
                                                                                  : "rising";
      volumes[c.channel] = c.volume;
      lines.Value(c.channel, (c.clip.empty() ? std::string("-") : c.clip) + " " +
                                 (c.playing ? "playing" : c.paused ? "paused" : "stopped") + " " + level);
    }
    lastVolume = std::move(volumes);
    // Added after the values, so requests end the line.
    for (const std::string& r : f.requests) lines.Event("<- " + r);
    requests += static_cast<int>(f.requests.size());
    char head[32];
    std::snprintf(head, sizeof head, "frame %3d t=%.3f", f.frame, f.time);
    lines.EndFrame(head);
  }
  out << lines.Summary() << "; " << requests << " requests, " << seen.size() << " channels used\n";
  for (const std::string& name : seen) out << "  " << name << ": " << lines.Changes(name) << " changes\n";
}

}  // namespace Zelvo::Sound
