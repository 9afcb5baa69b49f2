#pragma once
// Stores an object in a file and reads it back: the stored-data codec's XML
// document (UTF-8 with byte-order mark), plain or gzip-compressed, without
// the Base64 layer.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/serialization/gzip.h"
#include "framework/core/serialization/xml_codec.h"

namespace Zelvo {

// A file that cannot be created, written, opened or read.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FileHelper {
  // Creates the file, or empties an existing one, and writes the object.
  // Throws FileError when the path cannot be written.
  template <Xml::XmlRecord T>
  static void Save(const T& tobject, const std::string& path, bool compress) {
    std::string bytes = "\xEF\xBB\xBF";
    Xml::WriteDocument(bytes, tobject);
    if (!compress) return WriteFile(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    std::vector<std::uint8_t> packed = Serialization::GzipCompress(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    WriteFile(path, packed);
  }

  // A file opening with 1F 8B 08 is read as compressed, any other as the
  // document itself. Throws FileError for a missing or unreadable file and
  // SerializationError for a damaged or foreign document.
  template <Xml::XmlRecord T>
  static T Load(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadFile(path);
    if (Serialization::HasGzipMarker(bytes)) bytes = Serialization::GzipDecompress(bytes);
    pugi::xml_document doc;
    pugi::xml_node root = Xml::ParseDocument(bytes, doc, "FileHelper::Load");
    return Xml::ReadDocument<T>(root, "FileHelper::Load");
  }

  static void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);
  static std::vector<std::uint8_t> ReadFile(const std::string& path);
};

}  // namespace Zelvo
