#include "framework/services/demo/sound_demo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "framework/services/testing/frame_test_support.h"

namespace Zelvo::Sound {
namespace {

using SoundDemoTest = Testing::FrameTest;

const ChannelState* Find(const SoundDemoFrame& f, const std::string& channel) {
  for (const auto& c : f.channels)
    if (c.channel == channel) return &c;
  return nullptr;
}

int Holding(const SoundDemoFrame& f, const std::string& clip, bool playing) {
  int n = 0;
  for (const auto& c : f.channels)
    if (c.clip == clip && c.playing == playing && c.channel.rfind("AudioSourcePool", 0) == 0) ++n;
  return n;
}

TEST_F(SoundDemoTest, TheScenarioRunsItsCourse) {
  const auto frames = RunSoundDemo();
  ASSERT_EQ(frames.size(), 240u);
  auto at = [&](int frame) -> const SoundDemoFrame& { return frames[static_cast<std::size_t>(frame - 1)]; };

  // Looping effect against its limit of three.
  EXPECT_EQ(at(1).loopCount, 4);
  EXPECT_EQ(Holding(at(1), "dog_pant_loop", true), 3);
  EXPECT_EQ(at(30).loopCount, 3);
  EXPECT_EQ(Holding(at(30), "dog_pant_loop", true), 3);
  EXPECT_EQ(at(31).loopCount, 2);
  EXPECT_EQ(Holding(at(31), "dog_pant_loop", true), 2);

  // Music cross-fade: the menu falls in 0.5 s, then the match music rises
  // over 3 s to its own volume.
  EXPECT_EQ(Find(at(44), "Music")->clip, "music_menu");
  EXPECT_FLOAT_EQ(Find(at(44), "Music")->volume, 0.8f);
  EXPECT_EQ(Find(at(55), "Music")->clip, "music_menu");
  EXPECT_LT(Find(at(55), "Music")->volume, 0.8f);
  EXPECT_EQ(Find(at(65), "Music")->clip, "music_match");
  EXPECT_LT(Find(at(65), "Music")->volume, 0.1f);
  EXPECT_FLOAT_EQ(Find(at(160), "Music")->volume, 0.6f);

  // Dialogue: the first line at once, the forced one after a fade.
  EXPECT_EQ(Find(at(10), "AudioSourceDialog")->clip, "voice_woof");
  EXPECT_EQ(Find(at(59), "AudioSourceDialog")->clip, "voice_sniff");
  EXPECT_EQ(Find(at(95), "AudioSourceDialog")->clip, "voice_reveal");
  bool yipPlayed = false;
  for (const auto& f : frames) yipPlayed |= Find(f, "AudioSourceDialog")->clip == "voice_yip";
  EXPECT_TRUE(yipPlayed);

  // The faded stop takes every remaining pant channel down.
  EXPECT_EQ(at(150).loopCount, 1);
  EXPECT_EQ(Holding(at(200), "dog_pant_loop", true), 0);

  std::ostringstream out;
  PrintSoundDemo(frames, out);
  // What changed, frame by frame: the first frame names everything, an unchanged frame nothing.
  EXPECT_NE(out.str().find("frame   1 t=0.033 | loops 4 | Music music_menu playing 0.800"), std::string::npos);
  EXPECT_EQ(out.str().find("frame   2 "), std::string::npos);
  EXPECT_NE(out.str().find("| AudioSourceDialog voice_woof playing 1.000 | <- PlayDialog(voice_woof)"),
            std::string::npos);
  EXPECT_NE(out.str().find("summary: " + std::to_string(frames.size()) + " frames, "), std::string::npos);
}

}  // namespace
}  // namespace Zelvo::Sound
