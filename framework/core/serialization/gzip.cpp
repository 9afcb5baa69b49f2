/*
 * Packs and unpacks a whole buffer in memory with zlib. Compression needs one call because its
 * output bound is known beforehand, while decompression grows its buffer step by step up to
 * kMaxInflatedBytes. Both end the zlib stream before they throw over its result, so its state is
 * released on failure too.
 */
#include "framework/core/serialization/gzip.h"

#include <zlib.h>

#include <algorithm>

#include "framework/core/serialization/serialization_error.h"

namespace Zelvo::Serialization {

namespace {
constexpr int kGzipWindow = 15 + 16;  // zlib's switch for the gzip wrapper
}

std::vector<std::uint8_t> GzipCompress(std::span<const std::uint8_t> bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw SerializationError("gzip: cannot start the compressor");
  // deflateBound gives the worst-case size, which lets a single deflate call with Z_FINISH
  // complete the stream.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw SerializationError("gzip: compression failed");
  return out;
}

std::vector<std::uint8_t> GzipDecompress(std::span<const std::uint8_t> bytes) {
  z_stream z{};
  if (inflateInit2(&z, kGzipWindow) != Z_OK) throw SerializationError("gzip: cannot start the decompressor");
  // 100 bytes of input start with 656 bytes of output. The added 256 keeps the buffer from being
  // empty, which doubling could never enlarge.
  std::vector<std::uint8_t> out(std::min(bytes.size() * 4 + 256, kMaxInflatedBytes));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  while (true) {
    if (z.total_out == out.size()) {
      if (out.size() >= kMaxInflatedBytes) {
        inflateEnd(&z);
        throw SerializationError("gzip: the document inflates beyond the size limit");
      }
      out.resize(std::min(out.size() * 2, kMaxInflatedBytes));
    }
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    // With no input left and no progress possible, another round would loop forever.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended early
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  out.resize(z.total_out);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw SerializationError("gzip: the compressed data is damaged or cut short");
  return out;
}

}  // namespace Zelvo::Serialization
