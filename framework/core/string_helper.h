#pragma once
// Text helpers of the framework: the 64-bit text hash that keys the event bus
// and the localisation tables, the stored-data codec (Save / Load), percent
// escaping, word wrapping and tolerant parsers.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "framework/core/serialization/xml_codec.h"
#include "framework/core/text_hash.h"

namespace Zelvo {

// The decimal separator of a number-format culture.
struct NumberFormatInfo {
  char NumberDecimalSeparator = '.';
};

struct StringHelper {
  static constexpr std::uint64_t kHashSeed = kTextHashSeed;
  static constexpr std::uint64_t kHashFactor = kTextHashFactor;

  // Hashes the UTF-16 code units of a UTF-8 text (characters beyond the
  // basic plane as surrogate pairs), so keys match those made from UTF-16.
  static std::uint64_t Hash(std::string_view utf8) { return TextHash(utf8); }

  // The stored-data codec. Save writes the object's XML document (UTF-8
  // with byte-order mark) as one line of Base64; with compress, the gzip of
  // those bytes packed two to a UTF-16 code unit instead.
  template <Xml::XmlRecord T>
  static std::string Save(const T& object, bool compress = false) {
    // Room for what this type took last time: a record grows little from
    // one save to the next, and growing the buffer copies it.
    static std::atomic<std::size_t> room{1 << 12};
    std::string bytes;
    bytes.reserve(room.load(std::memory_order_relaxed));
    bytes += "\xEF\xBB\xBF";
    Xml::WriteDocument(bytes, object);
    if (bytes.size() > room.load(std::memory_order_relaxed)) room.store(bytes.size() + bytes.size() / 8, std::memory_order_relaxed);
    return EncodeStoredText(bytes, compress);
  }

  // Reads the codec text, the compressed form, or a plain XML document.
  // Throws SerializationError (and returns nothing) when the text is empty,
  // no well-formed document, rooted in another type, or holds a value its
  // member cannot take. Members without an element keep their defaults.
  template <Xml::XmlRecord T>
  static T Load(std::string_view serializedString) {
    std::vector<std::uint8_t> bytes = DecodeStoredText(serializedString);
    pugi::xml_document doc;
    pugi::xml_node root = Xml::ParseDocument(bytes, doc, "StringHelper::Load");
    return Xml::ReadDocument<T>(root, "StringHelper::Load");
  }

  // The UTF-16 code units of the text, two bytes each, low byte first; only
  // the first numberOfBytes code units when it is above 0.
  static std::vector<std::uint8_t> GetBytes(std::string_view str, int numberOfBytes);

  // Percent escaping with the two parallel tables below.
  static std::string EscapeUriData(std::string_view data);
  static std::string UnEscapeUriData(std::string_view data);
  static const std::array<std::string, 106>& URLCharsDecoded();
  static const std::array<std::string, 106>& URLCharsEncoded();

  // Word wrapping at blanks; positions count UTF-16 code units.
  static std::string FormatText(std::string_view textToFormat, int sizePerLine);

  static bool FindStringInArray(std::string_view str, std::span<const std::string> strings);

  // Tolerant parsers: a missing text gives the default; a text that is no
  // number logs an error and gives the default.
  static int ToInt(std::optional<std::string_view> stringToInt,
                   std::optional<int> defaultValue = std::nullopt);
  static bool ToBool(std::optional<std::string_view> stringToBool,
                     std::optional<bool> defaultValue = std::nullopt);
  static float ToFloat(std::optional<std::string_view> stringToFloat,
                       std::optional<float> defaultValue = std::nullopt,
                       const NumberFormatInfo* info = nullptr);
  static engine::Vector2 ToVector2(std::optional<std::string_view> stringToVector2,
                                   std::optional<engine::Vector2> defaultValue = std::nullopt);
  static engine::Vector3 ToVector3(std::optional<std::string_view> stringToVector3,
                                   std::optional<engine::Vector3> defaultValue = std::nullopt);

  // The Base64 or packed-gzip text of document bytes, and back. Decoding
  // throws SerializationError for an empty text or damaged gzip data; a text
  // that is no Base64 is handed back as the document itself.
  static std::string EncodeStoredText(std::string_view documentBytes, bool compress);
  static std::vector<std::uint8_t> DecodeStoredText(std::string_view text);
};

}  // namespace Zelvo
