/*
 * Writes a block of pixels to a PNG file and leaves no partial file behind on failure. WritePng
 * checks the size, opens the file, lets Encode drive libpng, then closes the file itself, because
 * the close can fail too. The caller's error string passes through all of it: OnPngError fills it
 * in before jumping back into Encode.
 */
#include "engine/render/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// Covers leaving WritePng before its own fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by a long jump back to the writer.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message ? message : "libpng failed";
  // libpng requires that an error handler does not return, hence the jump.
  std::longjmp(png_jmpbuf(png), 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Kept apart from the writer so no object with a destructor lives across the jump.
bool Encode(std::FILE* out, int width, int height, const std::uint32_t* pixels, PngPacking packing,
            std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  if (!png) {
    error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first; a later libpng error comes back here with 1 and takes the same
  // cleanup path as a missing info struct, which leaves no message of its own.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (error.empty()) error = "libpng could not start";
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (packing == PngPacking::Fast) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
  }
  png_write_info(png, info);
  // Each pixel word holds its bytes in r, g, b, a order already; the file's first row is the top one.
  for (int row = height - 1; row >= 0; --row)
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<std::size_t>(row) * width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint32_t> pixels,
              std::string& error, PngPacking packing) {
  // Encode tests whether error is empty, so old text must not remain.
  error.clear();
  // The sides are widened before multiplying: 65536 x 65536 would overflow an int.
  if (width < 1 || height < 1 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "the picture's size does not match its pixels";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
  if (!out) {
    error = "cannot open " + file.string() + " for writing: " + std::generic_category().message(errno);
    return false;
  }
  bool ok = Encode(out.get(), width, height, pixels.data(), packing, error);
  // release() keeps the deleter from closing twice. Closing flushes buffered bytes, so a full disk
  // may show only here; an earlier error from Encode keeps its message.
  if (std::fclose(out.release()) != 0 && ok) {
    ok = false;
    error = "cannot finish " + file.string() + ": " + std::generic_category().message(errno);
  }
  if (!ok) {
    // A failed removal is ignored, so error still tells the first reason.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  return ok;
}

}  // namespace engine
