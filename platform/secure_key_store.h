#pragma once
// Stand-in for the phone's secure key store: device-bound secret keys by
// alias. Each key is 32 random bytes kept in its own file under the
// application-data folder, created on first use and readable only by its
// owner. Losing a key is survivable: whatever it protected reads as lost.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

class SecureKeyStore {
 public:
  static constexpr std::size_t KeyBytes = 32;
  using Key = std::array<unsigned char, KeyBytes>;

  explicit SecureKeyStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The store of this application: "<data path>/keys".
  static SecureKeyStore ForApplication();

  // The kept key; nothing when there is none, it is damaged or the alias is
  // not a plain name (letters, digits, '_', '-', '.').
  std::optional<Key> GetKey(std::string_view alias) const;
  // The kept key, or a new random one kept now; nothing when it cannot be
  // kept (logged).
  std::optional<Key> GetOrCreateKey(std::string_view alias) const;
  // The same for several, the new ones kept together (one sync of the
  // folder for them all); in the order of the aliases.
  std::vector<std::optional<Key>> GetOrCreateKeys(std::span<const std::string_view> aliases) const;
  bool DeleteKey(std::string_view alias) const;

  std::optional<std::filesystem::path> KeyPath(std::string_view alias) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace platform
