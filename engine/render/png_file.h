#pragma once
// Pictures written as PNG files (libpng): 8-bit RGBA, from pixels laid out
// as a texture keeps them (rows from the bottom, one 32-bit word a pixel,
// engine/render_texture.h), so the file shows the bottom row last.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace engine {

// False, with the reason in error, when the sizes do not match the pixels
// or the file cannot be written; a file left half-written is removed.
bool WritePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint32_t> pixels,
              std::string& error);

}  // namespace engine
