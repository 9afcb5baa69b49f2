/*
 * Moves whole files between disk and memory as raw bytes through C streams, turning failures into
 * FileError. A unique_ptr closes the stream when an exception leaves the function.
 */
#include "framework/core/file_helper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Zelvo {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Reason() { return std::strerror(errno); }
}  // namespace

void FileHelper::WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) throw FileError("FileHelper::Save: cannot create \"" + path + "\": " + Reason());
  // An empty span may hold a null pointer, so fwrite is skipped and the file stays empty.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    throw FileError("FileHelper::Save: cannot write \"" + path + "\": " + Reason());
  // Buffered bytes may be written out only now, so a failed close counts as a failed write.
  // release() keeps the deleter from closing the stream a second time.
  if (std::fclose(f.release()) != 0)
    throw FileError("FileHelper::Save: cannot finish \"" + path + "\": " + Reason());
}

std::vector<std::uint8_t> FileHelper::ReadFile(const std::string& path) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) throw FileError("FileHelper::Load: cannot open \"" + path + "\": " + Reason());
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  while (true) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means the end or an error, which ferror tells apart below. A file of exactly
    // 65536 bytes takes a second read that returns 0.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(f.get())) throw FileError("FileHelper::Load: cannot read \"" + path + "\"");
  return bytes;
}

}  // namespace Zelvo
