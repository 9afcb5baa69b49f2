#pragma once
// The persistent key-value preference store: strings, ints and floats in
// one file under the application-data folder, written atomically.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Preferences {
 public:
  // The process-wide store, backed by "<data path>/preferences.json".
  static Preferences& Get();

  explicit Preferences(std::filesystem::path file);

  void SetString(std::string_view key, std::string value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetInt(std::string_view key, int value);
  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetFloat(std::string_view key, float value);
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Writes pending changes: temporary file, sync, rename, folder sync.
  // False on failure (logged); the previous file is then left as it was
  // and the changes stay pending. Nothing to write is a success.
  bool Save();
  // Changes made since the last successful save.
  bool HasUnsavedChanges() const { return dirty_; }

  const std::filesystem::path& File() const { return file_; }

 private:
  using Value = std::variant<std::string, int, float>;
  void Load();
  // The value under key when it holds a T, else the default.
  template <class T>
  T Read(std::string_view key, T defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : defaultValue;
  }

  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace engine
