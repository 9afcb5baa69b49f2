/*
 * Replaces a file by filling a randomly named sibling, syncing it and renaming it over the target.
 * The sibling shares the target's folder, so the rename stays within one directory, and readers
 * see either the old content or the new.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

namespace {

// write may take fewer bytes than asked, so the view shrinks by n until it is empty: 15 bytes with
// 10 taken leaves 5 for the next round. A signal before any byte is taken just repeats the call.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SyncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which stands for the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A name no other writer uses, so two writers never share a temporary file.
std::string TemporaryName(const std::filesystem::path& path) {
  unsigned char raw[8];
  randombytes_buf(raw, sizeof raw);
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return path.string() + ".tmp-" + hex;
}

}  // namespace

bool WriteFileDurably(const std::filesystem::path& path, std::string_view bytes) {
  if (sodium_init() < 0) return false;
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const std::string temporary = TemporaryName(path);
  // O_EXCL refuses a name that already exists, and mode 0600 applies from creation, so there is no
  // moment with wider access.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // close stands on the left of && so that the descriptor is released even when writing or syncing
  // failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return SyncFolder(path.parent_path());
}

}  // namespace platform
