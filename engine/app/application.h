#pragma once
// Application and screen settings the game reads and sets.

#include <filesystem>
#include <string>
#include <vector>

#ifndef GLORP_DEBUG_TOOLS
#define GLORP_DEBUG_TOOLS 0
#endif

namespace engine {

class Application {
 public:
  static const std::string& Version() { return version_; }
  static void SetVersion(std::string v) { version_ = std::move(v); }
  static const std::string& PlatformName() { return platform_; }
  static void SetPlatformName(std::string p) { platform_ = std::move(p); }
  static const std::string& SystemLanguage() { return language_; }
  static void SetSystemLanguage(std::string l) { language_ = std::move(l); }
  // A build with the developer tools (the GLORP_DEBUG_TOOLS build option);
  // tests may turn it off to see what a release build does.
  static bool IsDebugBuild() { return debugBuild_; }
  static void SetDebugBuild(bool d) { debugBuild_ = d; }

  static int TargetFrameRate() { return targetFrameRate_; }
  static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  // Seconds without input before the screen dims; -1 never.
  static int SleepTimeout() { return sleepTimeout_; }
  static void SetSleepTimeout(int seconds) { sleepTimeout_ = seconds; }

  // Root of the application's own files (preferences, keys, logs). Set from
  // the GLORP_DATA_DIR environment variable, else the user's data home.
  static const std::filesystem::path& DataPath();
  static void SetDataPath(std::filesystem::path path);
  // Root of the authored assets shipped with the game.
  static const std::filesystem::path& AssetPath();
  static void SetAssetPath(std::filesystem::path path);

  // Addresses the game asked to open, in order (nothing is opened here).
  static void OpenURL(std::string url) { openedUrls_.push_back(std::move(url)); }
  static const std::vector<std::string>& OpenedURLs() { return openedUrls_; }

  // Asks the world to quit at the end of the frame.
  static void Quit();
  static bool IsQuitting();

 private:
  static inline std::string version_ = "1.0.0";
  static inline std::string platform_ = "LinuxPlayer";
  static inline std::string language_ = "English";
  static inline bool debugBuild_ = GLORP_DEBUG_TOOLS != 0;
  static inline int targetFrameRate_ = 30;
  static inline int sleepTimeout_ = -2;
  static inline std::vector<std::string> openedUrls_;
};

class Screen {
 public:
  static int Width() { return width_; }
  static int Height() { return height_; }
  static void SetResolution(int width, int height) {
    width_ = width;
    height_ = height;
  }

 private:
  static inline int width_ = 1920;
  static inline int height_ = 1080;
};

}  // namespace engine
