/*
 * Converts between text and values for the rest of the program: URL escaping, line wrapping,
 * tolerant parsing and the stored form of documents. The parsers return a default instead of
 * failing, and log text they cannot read. Escaping and unescaping share one table built on first
 * use. EncodeStoredText and DecodeStoredText mirror each other, so a change to the byte order or
 * the packing in one must be made in the other.
 */
#include "framework/core/string_helper.h"

#include <cmath>
#include <limits>

#include "engine/app/log.h"
#include "framework/core/serialization/base64.h"
#include "framework/core/serialization/gzip.h"
#include "framework/core/text_encoding.h"

namespace Zelvo {

namespace {

// decoded[i] and encoded[i] describe the same character, and byCode leads from a character's
// single-byte code to that i.
struct UrlTables {
  std::array<std::string, 106> decoded;
  std::array<std::string, 106> encoded;
  std::array<std::int16_t, 256> byCode{};   // Windows-1252 code -> index, -1 if none
};

// Windows-1252 code of the characters the tables hold.
unsigned Cp1252Code(char32_t cp) {
  switch (cp) {
    case 0x017D: return 0x8E;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    // The other table characters are ASCII or lie in A1 to FF, where the code equals the code
    // point.
    default: return static_cast<unsigned>(cp);
  }
}

const UrlTables& Tables() {
  static const UrlTables tables = [] {
    UrlTables t;
    // Zero is a valid index, that of the blank, so unused codes need -1.
    t.byCode.fill(-1);
    std::vector<char32_t> chars;
    // The order fixes the indices, and the ranges must add up to the array size: 16 + 7 + 6 + 4 +
    // 3 + 10 + 23 + 30 + 7 = 106.
    for (char32_t c = 0x20; c <= 0x2F; ++c) chars.push_back(c);
    for (char32_t c = 0x3A; c <= 0x40; ++c) chars.push_back(c);
    for (char32_t c = 0x5B; c <= 0x60; ++c) chars.push_back(c);
    for (char32_t c = 0x7B; c <= 0x7E; ++c) chars.push_back(c);
    chars.insert(chars.end(), {0x017D, 0x017E, 0x0178});
    for (char32_t c = 0xA1; c <= 0xAA; ++c) chars.push_back(c);
    for (char32_t c = 0xC0; c <= 0xD6; ++c) chars.push_back(c);
    for (char32_t c = 0xD9; c <= 0xF6; ++c) chars.push_back(c);
    for (char32_t c = 0xF9; c <= 0xFF; ++c) chars.push_back(c);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < chars.size(); ++i) {
      char32_t c = chars[i];
      AppendUtf8(t.decoded[i], c);
      // These four stand for themselves and get no byCode entry, so escaping copies them and
      // unescaping leaves "%2D" as it is.
      if (c == '-' || c == '.' || c == '_' || c == '~') {
        t.encoded[i] = t.decoded[i];
        continue;
      }
      // One escape per character, from its Windows-1252 code and not its UTF-8 bytes: U+00E9
      // becomes "%E9", U+017D becomes "%8E".
      unsigned code = Cp1252Code(c);
      t.encoded[i] = {'%', kHex[code >> 4], kHex[code & 15]};
      t.byCode[code] = static_cast<std::int16_t>(i);
    }
    return t;
  }();
  return tables;
}

// Lower-case digits give -1, so unescaping leaves "%e9" untouched.
int HexDigitUpper(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

void LogCannotConvert(std::string_view text, std::string_view type) {
  engine::Log::Error("Error cannot convert \"" + std::string(text) + "\" to " + std::string(type) + " ");
}

// A float in the invariant form, or with the culture's decimal separator.
std::optional<float> ParseCultureFloat(std::string_view text, const NumberFormatInfo* info) {
  text = Trim(text);
  if (!info || info->NumberDecimalSeparator == '.') return Xml::ParseFloat(text);
  std::string copy(text);
  for (char& c : copy) {
    // With "," as separator, "1,5" is read as 1.5, but "1.5" is refused.
    if (c == '.') return std::nullopt;
    if (c == info->NumberDecimalSeparator) c = '.';
  }
  return Xml::ParseFloat(copy);
}

// Splits at every ",", parses the first `count` parts; nullopt when a part
// is missing or malformed.
template <std::size_t N>
std::optional<std::array<float, N>> ParseComponents(std::string_view text) {
  std::array<float, N> out{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < N; ++i) {
    // A start past the end means that the previous part was the last one. For "1,2" and three
    // parts, start is 4 on the third round, beyond the size of 3. After a trailing comma it equals
    // the size, and the empty part fails in ParseFloat.
    if (start > text.size()) return std::nullopt;
    std::size_t comma = text.find(',', start);
    std::string_view part = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    auto v = Xml::ParseFloat(Trim(part));
    if (!v) return std::nullopt;
    out[i] = *v;
    start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
  }
  return out;
}

template <std::size_t N, class V>
V ToVector(std::optional<std::string_view> text, std::optional<V> defaultValue, const char* type) {
  // Without a default the fallback is a value-initialized vector. Unlike the scalar parsers below,
  // null is logged here.
  V v = defaultValue.value_or(V{});
  if (!text) {
    engine::Log::Error(std::string("Error cannot convert null to ") + type + " ");
    return v;
  }
  std::string_view s = *text;
  // Parentheses are removed only as a pair and only as the outermost characters; a blank before
  // "(" makes the text malformed.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  auto parts = ParseComponents<N>(s);
  if (!parts) {
    LogCannotConvert(s, type);
    return v;
  }
  if constexpr (N == 2)
    return V{(*parts)[0], (*parts)[1]};
  else
    return V{(*parts)[0], (*parts)[1], (*parts)[2]};
}

}  // namespace

std::vector<std::uint8_t> StringHelper::GetBytes(std::string_view str, int numberOfBytes) {
  // The limit applies to the conversion, not to the resulting bytes, as each UTF-16 unit gives
  // two. Zero or less is passed on as -1.
  std::u16string units = Utf8ToUtf16(str, numberOfBytes > 0 ? numberOfBytes : -1);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t u : units) {
    // Low byte first, the order in which EncodeStoredText packs its units: 0x8B1F gives 1F 8B.
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return bytes;
}

const std::array<std::string, 106>& StringHelper::URLCharsDecoded() { return Tables().decoded; }
const std::array<std::string, 106>& StringHelper::URLCharsEncoded() { return Tables().encoded; }

std::string StringHelper::EscapeUriData(std::string_view data) {
  const UrlTables& t = Tables();
  std::string out;
  out.reserve(data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t start = i;
    char32_t cp = DecodeUtf8(data, i);
    int index = -1;
    // Code points 80 to 9F are kept out of the lookup because slots 8E, 9E and 9F belong to these
    // three characters. Otherwise U+008E would be escaped as "%8E" and come back as U+017D.
    if (cp == 0x017D || cp == 0x017E || cp == 0x0178)
      index = t.byCode[Cp1252Code(cp)];
    else if (cp < 0x100 && !(cp >= 0x80 && cp <= 0x9F))
      index = t.byCode[cp];
    if (index >= 0)
      out += t.encoded[static_cast<std::size_t>(index)];
    else
      out.append(data.substr(start, i - start));
  }
  return out;
}

std::string StringHelper::UnEscapeUriData(std::string_view data) {
  const UrlTables& t = Tables();
  std::string out;
  out.reserve(data.size());
  for (std::size_t i = 0; i < data.size();) {
    // Both digits must exist, so a "%" near the end is copied as it is.
    if (data[i] == '%' && i + 2 < data.size()) {
      int hi = HexDigitUpper(data[i + 1]);
      int lo = HexDigitUpper(data[i + 2]);
      if (hi >= 0 && lo >= 0) {
        int index = t.byCode[static_cast<std::size_t>(hi * 16 + lo)];
        // Escapes for characters outside the table, such as "%41", stay as written. Decoded output
        // is not scanned again: "%2520" becomes "%20".
        if (index >= 0) {
          out += t.decoded[static_cast<std::size_t>(index)];
          i += 3;
          continue;
        }
      }
    }
    out.push_back(data[i]);
    ++i;
  }
  return out;
}

std::string StringHelper::FormatText(std::string_view textToFormat, int sizePerLine) {
  std::u16string text = Utf8ToUtf16(textToFormat);
  // The added blank ends the last word, so the search finds it too; it stays in the result.
  text.push_back(u' ');
  std::u16string out;
  // Signed arithmetic keeps a negative size negative; with zero or less, each word gets a line of
  // its own.
  const long size = sizePerLine;
  std::size_t lineStart = 0;
  std::size_t start = 0;
  bool justBroke = false;
  while (true) {
    std::size_t b = text.find(u' ', start);
    if (b == std::u16string::npos) break;
    // A word too long for any line goes on the fresh line it broke to.
    if (static_cast<long>(b) < static_cast<long>(lineStart) + size || justBroke) {
      out.append(text, start, b - start);
      out.push_back(u' ');
      start = b + 1;
      justBroke = false;
    } else {
      // The word is not consumed here; the next round places it, and justBroke guarantees that it
      // does, so the loop ends. With size 6, "aa bb cc" keeps "bb", whose end at 5 is below 6, and
      // breaks before "cc", which ends at 8.
      out += u" \n";
      lineStart = start;
      justBroke = true;
    }
  }
  return Utf16ToUtf8(out);
}

bool StringHelper::FindStringInArray(std::string_view str, std::span<const std::string> strings) {
  for (const std::string& s : strings)
    if (s == str) return true;
  return false;
}

int StringHelper::ToInt(std::optional<std::string_view> text, std::optional<int> defaultValue) {
  // Without a default, failure yields the largest int. Null returns it without a log entry.
  int result = defaultValue.value_or(std::numeric_limits<int>::max());
  if (!text) return result;
  int value = 0;
  switch (Xml::ParseInteger(Trim(*text), value)) {
    case Xml::IntegerParse::Ok: return value;
    case Xml::IntegerParse::Malformed: LogCannotConvert(*text, "int"); return result;
    case Xml::IntegerParse::OutOfRange:
      engine::Log::Error("Error cannot convert \"" + std::string(*text) + "\" to int: out of range");
      return result;
  }
  return result;
}

bool StringHelper::ToBool(std::optional<std::string_view> text, std::optional<bool> defaultValue) {
  bool result = defaultValue.value_or(false);
  if (!text) return result;
  std::string lower(Trim(*text));
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only the words count, in any case; "1" and "0", which Xml::ParseBool takes, are logged and
  // give the default.
  if (lower == "true") return true;
  if (lower == "false") return false;
  LogCannotConvert(*text, "bool");
  return result;
}

float StringHelper::ToFloat(std::optional<std::string_view> text, std::optional<float> defaultValue,
                            const NumberFormatInfo* info) {
  // NaN compares unequal to itself, so a caller that gives no default must test for it with isnan.
  float result = defaultValue.value_or(std::numeric_limits<float>::quiet_NaN());
  if (!text) return result;
  if (auto v = ParseCultureFloat(*text, info)) return *v;
  LogCannotConvert(*text, "float");
  return result;
}

engine::Vector2 StringHelper::ToVector2(std::optional<std::string_view> text,
                                        std::optional<engine::Vector2> defaultValue) {
  return ToVector<2>(text, defaultValue, "Vector2");
}

engine::Vector3 StringHelper::ToVector3(std::optional<std::string_view> text,
                                        std::optional<engine::Vector3> defaultValue) {
  return ToVector<3>(text, defaultValue, "Vector3");
}

std::string StringHelper::EncodeStoredText(std::string_view documentBytes, bool compress) {
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(documentBytes.data()),
                                      documentBytes.size());
  if (!compress) return Serialization::Base64Encode(bytes);
  std::vector<std::uint8_t> packed = Serialization::GzipCompress(bytes);
  if (packed.size() % 2) packed.push_back(0);  // the reader stops at the member's end
  std::u16string units(packed.size() / 2, u'\0');
  // Two bytes become one UTF-16 unit, low byte first, so five packed bytes are padded to six and
  // make three units.
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(packed[2 * i] | (packed[2 * i + 1] << 8));
  return Utf16ToUtf8(units);
}

// Recognizes the form from the content, in a fixed order: gzip marker, then Base64, then the
// text's own bytes. Only empty text is refused outright.
std::vector<std::uint8_t> StringHelper::DecodeStoredText(std::string_view text) {
  if (text.empty()) throw SerializationError("StringHelper::Load: the text is empty");
  // A short head is enough for the marker test and spares converting the whole text when it is not
  // compressed.
  std::vector<std::uint8_t> head = GetBytes(text, 3);
  if (Serialization::HasGzipMarker(head)) return Serialization::GzipDecompress(GetBytes(text, -1));
  if (auto decoded = Serialization::Base64Decode(text)) return std::move(*decoded);
  return {text.begin(), text.end()};
}

}  // namespace Zelvo
