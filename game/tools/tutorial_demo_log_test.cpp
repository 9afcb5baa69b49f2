#include "game/tools/tutorial_demo_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/testing/log_capture.h"
#include "platform/build_settings.h"

#if GLORP_DEBUG_TOOLS
#include "game/tools/remote_logger.h"
#endif

namespace {

// The rivals' names as the run printed them: `rival    1: "Name" (dog 3), ...`.
std::vector<std::string> Rivals(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; (at = text.find("rival    ", at)) != std::string::npos; ++at) {
    const std::size_t open = text.find('"', at), close = text.find('"', open + 1);
    if (open != std::string::npos && close != std::string::npos) names.push_back(text.substr(open + 1, close - open - 1));
  }
  return names;
}

// Both tutorials, as the program runs them. In a debug build each request
// the collector got is printed after the run, the separator first, and the
// lines that named a rival were logged (private) but are in none of them.
TEST(TutorialDemoLog, ADebugBuildPrintsEachRequestAndNoRivalsName) {
  for (const char* kind : {"gameplay", "skills"}) {
    engine::LogCapture log;
    const std::string urlBefore = platform::BuildSettings::Current().remoteLogUrl;
    std::ostringstream out;
    ASSERT_EQ(Tools::RunTutorialDemo(kind, out), 0) << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("summary: played to the end"), std::string::npos) << text;
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
    EXPECT_EQ(platform::BuildSettings::Current().remoteLogUrl, urlBefore) << "the setting is put back";
    const std::vector<std::string> rivals = Rivals(text);
    ASSERT_EQ(rivals.size(), 3u) << text;
#if GLORP_DEBUG_TOOLS
    EXPECT_NE(text.find("remote   the log goes to a collector started on 127.0.0.1"), std::string::npos) << text;
    const std::size_t requests = text.find(" request(s) reached the collector");
    ASSERT_NE(requests, std::string::npos) << text;
    const std::size_t verdict = text.find("remote   deviceId the log's own id", requests);
    ASSERT_NE(verdict, std::string::npos) << text;
    const std::string sent = text.substr(requests, verdict - requests);
    EXPECT_NE(sent.find("request  1: the separator"), std::string::npos) << sent;
    EXPECT_NE(sent.find("request  2: "), std::string::npos) << sent;
    // The lines the run logged, read back from the requests they went in.
    EXPECT_NE(sent.find("         | SceneLoader::OnSceneLoaded"), std::string::npos) << sent;
    for (const std::string& rival : rivals) EXPECT_EQ(sent.find(rival), std::string::npos) << rival << " sent\n" << sent;
    EXPECT_NE(text.find("the rivals' names (\"" + rivals[0] + "\", \"" + rivals[1] + "\", \"" + rivals[2] + "\") in no request",
                        verdict),
              std::string::npos)
        << text.substr(verdict);
    bool namedPrivately = false;
    for (const auto& line : log.Lines())
      for (const std::string& rival : rivals) namedPrivately |= line.text.find(rival) != std::string::npos;
    EXPECT_TRUE(namedPrivately) << "no log line named a rival: the check proves nothing";
    EXPECT_EQ(RemoteLogger::Queued(), 0u);
    EXPECT_FALSE(RemoteLogger::IsEnabled());
#else
    EXPECT_EQ(text.find("remote   "), std::string::npos) << text;
    EXPECT_EQ(text.find("request  "), std::string::npos) << text;
#endif
  }
}

}  // namespace
