#include "engine/files/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace engine::DurableFile {

namespace {

void Say(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

// close() that keeps the errno of an earlier failure.
bool CloseKeepingErrno(int fd, bool ok) {
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) errno = saved;
  return ok && closed;
}

}  // namespace

SystemCalls& Calls() {
  static SystemCalls calls{::write, ::fsync};
  return calls;
}

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = Calls().write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;  // no progress and no reason: never loop for ever
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {
// fsync, again when interrupted.
bool Sync(int fd) {
  for (;;) {
    if (Calls().fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}
}  // namespace

bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  return CloseKeepingErrno(fd, Sync(fd));
}

namespace {

// Replace but the folder's sync: the data is on the disk and the rename
// done, though a power cut may still undo the rename.
bool PutInPlace(const std::filesystem::path& file, std::string_view data, std::string* error) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  // A fresh file, owner-only from its first byte: a stale temporary or a
  // link planted in its place is removed, never written through.
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Say(error, "cannot create " + tmp.string());
    return false;
  }
  bool ok = WriteAll(fd, data);
  if (!ok) Say(error, "cannot write " + tmp.string());
  if (ok && !(ok = Sync(fd))) Say(error, "cannot sync " + tmp.string());
  if (!CloseKeepingErrno(fd, ok) && ok) {
    Say(error, "cannot close " + tmp.string());
    ok = false;
  }
  if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
    Say(error, "cannot rename " + tmp.string() + " to " + file.string());
    ok = false;
  }
  if (!ok) {
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
  }
  return ok;
}

// The renames themselves live in the folders: without this a power cut can
// bring the old files back.
bool SyncFolders(const std::vector<std::filesystem::path>& folders, std::string* error) {
  for (const auto& folder : folders) {
    if (SyncFolder(folder)) continue;
    Say(error, "cannot sync the folder " + (folder.empty() ? std::string(".") : folder.string()));
    return false;
  }
  return true;
}

}  // namespace

bool Replace(const std::filesystem::path& file, std::string_view data, std::string* error) {
  return PutInPlace(file, data, error) && SyncFolders({file.parent_path()}, error);
}

bool ReplaceAll(std::span<const std::pair<std::filesystem::path, std::string_view>> files, std::string* error) {
  std::vector<std::filesystem::path> folders;
  bool ok = true;
  for (const auto& [file, data] : files) {
    if (!(ok = PutInPlace(file, data, error))) break;
    if (std::find(folders.begin(), folders.end(), file.parent_path()) == folders.end())
      folders.push_back(file.parent_path());
  }
  // What was put in place stays, made durable, even when a later file failed.
  std::string folderError;
  const bool synced = SyncFolders(folders, &folderError);
  if (ok && !synced && error) *error = folderError;
  return ok && synced;
}

bool Append(const std::filesystem::path& file, std::string_view data, std::string* error) {
  std::error_code ec;
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Say(error, "cannot open " + file.string());
    return false;
  }
  bool ok = WriteAll(fd, data);
  if (!ok) Say(error, "cannot write " + file.string());
  if (!CloseKeepingErrno(fd, ok) && ok) {
    Say(error, "cannot close " + file.string());
    ok = false;
  }
  return ok;
}

std::filesystem::path SideName(const std::filesystem::path& file, std::string_view tag) {
  const auto stamp =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string base = file.string() + "." + std::string(tag) + "-" + std::to_string(stamp);
  std::filesystem::path name = base;
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(name, ec) || ec; ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace engine::DurableFile
