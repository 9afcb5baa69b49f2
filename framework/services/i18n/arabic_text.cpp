/*
 * Turns a line of Arabic text from logical order into visual order with joined letter forms, using
 * ICU. Shaping comes first because its options expect logical order; the bidi pass then reorders
 * the shaped letters. When an ICU step fails, the line comes back as it was, with a warning.
 */
#include "framework/services/i18n/arabic_text.h"

#include <unicode/ubidi.h>
#include <unicode/ushape.h>

#include <memory>
#include <vector>

#include "engine/app/log.h"
#include "framework/core/text_encoding.h"

namespace Zelvo::I18n {

namespace {

struct BidiCloser {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

std::string Unchanged(std::string_view line, UErrorCode error) {
  engine::Log::Warning(std::string("ArabicText::Shape: the line is shown unshaped (") + u_errorName(error) + ")");
  return std::string(line);
}

}  // namespace

std::string ArabicText::Shape(std::string_view line) {
  const std::u16string source = Utf8ToUtf16(line);
  if (source.empty()) return std::string();
  const auto* src = reinterpret_cast<const UChar*>(source.data());
  const auto length = static_cast<int32_t>(source.size());

  // Same length out as in: lam-alef ligatures leave a blank beside them.
  UErrorCode error = U_ZERO_ERROR;
  std::vector<UChar> shaped(source.size());
  u_shapeArabic(src, length, shaped.data(), length,
                U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_FIXED_SPACES_NEAR | U_SHAPE_TEXT_DIRECTION_LOGICAL, &error);
  if (U_FAILURE(error)) return Unchanged(line, error);

  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(length, 0, &error));
  if (U_FAILURE(error)) return Unchanged(line, error);
  // ICU keeps a pointer to shaped, not a copy, so the buffer must stay as it is until the write
  // below. The first strong character sets the direction; a line with none, such as digits only,
  // is right-to-left.
  ubidi_setPara(bidi.get(), shaped.data(), length, UBIDI_DEFAULT_RTL, nullptr, &error);
  std::vector<UChar> visual(source.size() * 2 + 1);
  const int32_t written = ubidi_writeReordered(bidi.get(), visual.data(), static_cast<int32_t>(visual.size()),
                                               UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &error);
  // One check covers both calls, since ICU functions do nothing once error holds a failure.
  if (U_FAILURE(error)) return Unchanged(line, error);
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(visual.data()),
                                         static_cast<std::size_t>(written)));
}

}  // namespace Zelvo::I18n
