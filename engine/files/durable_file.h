#pragma once
// Writing files so that a crash or a power cut leaves either the old
// content or the new one, never a mix, and a write that reported success
// is on the disk.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace engine::DurableFile {

// The system calls these helpers make. Tests swap them to bring about
// interrupted writes, full disks and failing syncs.
struct SystemCalls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
};
SystemCalls& Calls();

// Writes all of data to fd: short writes go on, interrupted ones are
// retried. False (errno set) on any other failure.
bool WriteAll(int fd, std::string_view data);

// Opens the folder and syncs it, so a rename or a new file in it lasts.
bool SyncFolder(const std::filesystem::path& folder);

// Replaces file with data: a new temporary file beside it (owner-only, made
// afresh, never through a link), written and synced, renamed over the file,
// then the folder synced. On failure
// the old file is untouched, the temporary one removed, and why is in
// *error (when given).
bool Replace(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr);

// Replaces several files as Replace does, each file synced, then each of
// their folders synced once (one sync where every file would take its
// own). On failure, the files before the failing one are in place and
// durable, that one and those after it untouched.
bool ReplaceAll(std::span<const std::pair<std::filesystem::path, std::string_view>> files,
                std::string* error = nullptr);

// Appends data to file (created owner-only, its folder too). Not synced:
// for logs, where the last lines may go with a power cut but a failed
// write must not pass for a good one. On failure the file may end in part
// of data; why is in *error.
bool Append(const std::filesystem::path& file, std::string_view data, std::string* error = nullptr);

// A name beside file for a copy set aside: file + "." + tag + "-<unix
// seconds>", with "-2", "-3", ... added while that name is taken, so no copy
// is ever written over another.
std::filesystem::path SideName(const std::filesystem::path& file, std::string_view tag);

}  // namespace engine::DurableFile
