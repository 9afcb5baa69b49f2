#pragma once
// Pictures written as PNG files (libpng): 8-bit RGBA, from pixels laid out
// as a texture keeps them (rows from the bottom, one 32-bit word a pixel,
// engine/render_texture.h), so the file shows the bottom row last.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace engine {

// How the rows are packed. Fast: unfiltered and the quickest deflate, 4-5
// times quicker than Small, libpng's own choice of a filter per row and its
// default level, for a file about twice the size (the game's pictures are
// flat colours, tens of KB either way).
enum class PngPacking { Fast, Small };

// False, with the reason in error, when the sizes do not match the pixels
// or the file cannot be written; a file left half-written is removed.
bool WritePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint32_t> pixels,
              std::string& error, PngPacking packing = PngPacking::Fast);

}  // namespace engine
