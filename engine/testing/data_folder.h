#pragma once
// A fresh data folder for as long as it lives: the previous one comes back
// and the folder is removed at its end, so tests run side by side never
// share one.

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/app/application.h"

namespace engine {

class ScopedDataFolder {
 public:
  explicit ScopedDataFolder(std::string_view prefix) {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() /
              (std::string(prefix) + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
    previous_ = Application::DataPath();
    Application::SetDataPath(folder_);
  }
  ~ScopedDataFolder() {
    Application::SetDataPath(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScopedDataFolder(const ScopedDataFolder&) = delete;
  ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_, previous_;
};

}  // namespace engine
