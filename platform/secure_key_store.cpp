/*
 * Keeps 32-byte secret keys in one file per alias and remembers in memory those it has read.
 * Lookups first turn the alias into a path, which fails for a name that is not plain, then stat
 * the file and compare it with the process-wide cache, so the file is opened only when its
 * identity, size or modification time has changed. Creation goes through GetKey first and makes
 * random keys just for the aliases that gave none, then writes them in one batch. A new key enters
 * the cache at its first read, not when it is made.
 */
#include "platform/secure_key_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/app/application.h"
#include "engine/files/durable_file.h"
#include "engine/app/log.h"

namespace platform {

namespace {

// The alias becomes a file name inside the key folder, so a path separator must not get through.
// Dots are allowed characters, which is why "." and ".." need their own test: "a.b" passes, ".."
// does not.
bool IsPlainAlias(std::string_view alias) {
  if (alias.empty() || alias.size() > 64 || alias == "." || alias == "..") return false;
  for (char c : alias)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-' || c == '.'))
      return false;
  return true;
}

// Keys read from their files, so a Save or Load of the record does not
// open the key file each time. The file stays the only place a key is
// stored; an entry holds only while the file is the same one.
class KeyCache {
 public:
  // Shared by every SecureKeyStore object; entries are told apart by full path, so two stores with
  // different folders do not mix.
  static KeyCache& Get() {
    static KeyCache* cache = new KeyCache();  // lives to process exit
    return *cache;
  }
  std::optional<SecureKeyStore::Key> Find(const std::filesystem::path& path, const struct ::stat& st) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path.string());
    if (it == entries_.end()) return std::nullopt;
    // A stale entry is wiped at once, and the caller falls back to reading the file.
    if (!Same(it->second, st)) {
      Erase(it);
      return std::nullopt;
    }
    return it->second.key;
  }
  void Keep(const std::filesystem::path& path, const struct ::stat& st, const SecureKeyStore::Key& key) {
    std::lock_guard lock(mutex_);
    Entry& e = entries_[path.string()];
    e = {key, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  }
  void Forget(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path.string());
    if (it != entries_.end()) Erase(it);
  }

 private:
  struct Entry {
    SecureKeyStore::Key key;
    dev_t dev;
    ino_t ino;
    off_t size;
    time_t mtimeSec;
    long mtimeNsec;
  };
  // Device and inode catch a file swapped in by rename; size and the nanosecond mtime catch a
  // rewrite in place.
  static bool Same(const Entry& e, const struct ::stat& st) {
    return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size && e.mtimeSec == st.st_mtim.tv_sec &&
           e.mtimeNsec == st.st_mtim.tv_nsec;
  }
  void Erase(std::map<std::string, Entry>::iterator it) {
    // sodium_memzero is used because a plain memset before the erase could be optimised away.
    sodium_memzero(it->second.key.data(), it->second.key.size());
    entries_.erase(it);
  }

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace

SecureKeyStore SecureKeyStore::ForApplication() { return SecureKeyStore(engine::Application::DataPath() / "keys"); }

std::optional<std::filesystem::path> SecureKeyStore::KeyPath(std::string_view alias) const {
  if (!IsPlainAlias(alias)) return std::nullopt;
  return folder_ / (std::string(alias) + ".key");
}

std::optional<SecureKeyStore::Key> SecureKeyStore::GetKey(std::string_view alias) const {
  const auto path = KeyPath(alias);
  if (!path) return std::nullopt;
  // Cached by file: a stat tells whether the file is still the one read
  // (a key deleted or replaced meanwhile is read afresh).
  struct ::stat st {};
  if (::stat(path->c_str(), &st) != 0) {
    KeyCache::Get().Forget(*path);
    return std::nullopt;
  }
  if (auto cached = KeyCache::Get().Find(*path, st)) return cached;
  // With O_NOFOLLOW the open fails if the last part of the path is a symbolic link, and that reads
  // as no key.
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  Key key{};
  unsigned char extra = 0;
  std::size_t got = 0;
  // A read may return fewer bytes than asked or be interrupted, so it loops until 32 are in; end
  // of file or an error leaves got short, and the key is then reported as damaged.
  while (got < key.size()) {
    const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // One more byte is tried because a file longer than 32 bytes also fills the key: 40 bytes would
  // otherwise pass as a good one.
  const bool longer = got == key.size() && ::read(fd, &extra, 1) > 0;
  struct ::stat opened {};
  // The path may have been replaced between stat and open. The key read is still returned then,
  // but not cached, since st describes another file.
  const bool same = ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev;
  ::close(fd);
  if (got != key.size() || longer) {
    sodium_memzero(key.data(), key.size());
    engine::Log::Warning("SecureKeyStore: the key file " + path->string() + " is damaged");
    return std::nullopt;
  }
  if (same) KeyCache::Get().Keep(*path, st, key);
  return key;
}

std::optional<SecureKeyStore::Key> SecureKeyStore::GetOrCreateKey(std::string_view alias) const {
  return GetOrCreateKeys({&alias, 1}).front();
}

std::vector<std::optional<SecureKeyStore::Key>> SecureKeyStore::GetOrCreateKeys(
    std::span<const std::string_view> aliases) const {
  std::vector<std::optional<Key>> keys(aliases.size());
  std::vector<std::size_t> made;
  for (std::size_t i = 0; i < aliases.size(); ++i) {
    if (!KeyPath(aliases[i])) {
      engine::Log::Error("SecureKeyStore: refused key alias \"" + std::string(aliases[i]) + "\"");
      // The slot stays empty, so results keep the positions of their aliases.
      continue;
    }
    if ((keys[i] = GetKey(aliases[i]))) continue;
    if (sodium_init() < 0) {
      engine::Log::Error("SecureKeyStore: the crypto library did not start");
      continue;
    }
    keys[i].emplace();
    randombytes_buf(keys[i]->data(), keys[i]->size());
    made.push_back(i);
  }
  if (made.empty()) return keys;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
  // Each file synced, the folder once for them all.
  std::vector<std::pair<std::filesystem::path, std::string_view>> files;
  // The views point into the keys vector, so its elements must stay put and unchanged until
  // ReplaceAll returns.
  for (std::size_t i : made)
    files.emplace_back(*KeyPath(aliases[i]), std::string_view(reinterpret_cast<const char*>(keys[i]->data()), KeyBytes));
  if (!engine::DurableFile::ReplaceAll(files)) {
    engine::Log::Error("SecureKeyStore: cannot keep a key in " + folder_.string());
    // Only a key read back from its file is one that was kept.
    for (std::size_t i : made) {
      sodium_memzero(keys[i]->data(), keys[i]->size());
      // Some files of the batch may have been written and others not, so each slot is settled on
      // its own: the key on disk, or nothing.
      keys[i] = GetKey(aliases[i]);
    }
  }
  return keys;
}

bool SecureKeyStore::DeleteKey(std::string_view alias) const {
  const auto path = KeyPath(alias);
  if (!path) return false;
  // Forgotten before the file goes, so the secret leaves memory even when the removal fails. The
  // result is false when there was no file to remove.
  KeyCache::Get().Forget(*path);
  std::error_code ec;
  return std::filesystem::remove(*path, ec);
}

}  // namespace platform
