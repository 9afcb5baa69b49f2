#pragma once
// Conversions between the UTF-8 texts the game holds and the UTF-16 code
// units that stored formats and text positions are counted in.

#include <cstdint>
#include <string>
#include <string_view>

namespace Zelvo {

// Decodes UTF-8 into UTF-16 code units. A malformed byte becomes U+FFFD;
// an encoded lone surrogate (as Utf16ToUtf8 writes it) is kept as it is.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The first `limit` code units only (all when limit is negative).
std::u16string Utf8ToUtf16(std::string_view utf8, std::ptrdiff_t limit);

// Encodes code units as UTF-8; a lone surrogate is written in the 3-byte
// form, so any sequence of code units survives the trip.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes one code point at `pos` and advances it. Malformed input gives
// U+FFFD and advances by one byte. With allowSurrogates, an encoded
// surrogate half is returned as it is, else it counts as malformed.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos, bool allowSurrogates = false);

}  // namespace Zelvo
