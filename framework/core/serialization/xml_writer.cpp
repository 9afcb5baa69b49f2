/*
 * Appends indented XML to the caller's string as the calls arrive, keeping no tree. An opened
 * element's tag stays unfinished until the next call shows whether it has children: a child
 * completes it with ">", an immediate Close with " />". Each Open or OpenRoot therefore needs a
 * Close with the same name, in reverse order, since names are not remembered or checked. Leaf
 * elements are written whole and leave the depth alone.
 */
#include "framework/core/serialization/xml_writer.h"

#include <charconv>

#include "framework/core/serialization/xml_values.h"
#include "framework/core/text_encoding.h"

namespace Zelvo::Xml {

namespace {
// A line break and the deepest indent written in one piece.
constexpr std::string_view kLineStart =
    "\n                                                                ";

// Bytes that the escaping loop must look at: markup characters, control
// characters and every byte of a multi-byte sequence.
constexpr bool NeedsCare(unsigned char c) {
  return c < 0x20 || c == '&' || c == '<' || c == '>' || c >= 0x80;
}
}  // namespace

void Writer::Declaration() { out_ += "<?xml version=\"1.0\" encoding=\"utf-8\"?>"; }

void Writer::NewLine() {
  // The line break and the indent in one append where the indent fits.
  const std::size_t indent = static_cast<std::size_t>(depth_) * 2;
  // The piece holds the break plus its blanks, so an indent below its size leaves room for indent
  // + 1 bytes. At depth 3 that is 7 bytes.
  if (indent < kLineStart.size()) {
    out_.append(kLineStart.data(), indent + 1);
  } else {
    out_.push_back('\n');
    out_.append(indent, ' ');
  }
}

void Writer::StartElement(std::string_view name) {
  // The parent's tag must be completed before the line break, or the child would land inside it.
  if (openPending_) {
    out_.push_back('>');
    openPending_ = false;
  }
  // The break comes before an element, not after it, which also puts the root on the line below
  // the declaration.
  NewLine();
  out_.push_back('<');
  out_.append(name);
}

void Writer::OpenRoot(std::string_view name) {
  StartElement(name);
  out_ +=
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
  openPending_ = true;
  ++depth_;
}

void Writer::Open(std::string_view name) {
  StartElement(name);
  openPending_ = true;
  ++depth_;
}

void Writer::Close(std::string_view name) {
  // Lowered first so that the end tag lines up with its start tag.
  --depth_;
  // Still pending means that no child was written, so the element closes itself and the name is
  // not needed.
  if (openPending_) {
    out_ += " />";
    openPending_ = false;
    return;
  }
  NewLine();
  out_ += "</";
  out_.append(name);
  out_.push_back('>');
}

void Writer::Plain(std::string_view name, std::string_view text) { Element(name, text, false); }

void Writer::Text(std::string_view name, std::string_view text) { Element(name, text, true); }

void Writer::Element(std::string_view name, std::string_view text, bool escape) {
  StartElement(name);
  if (text.empty()) {
    out_ += " />";
    return;
  }
  out_.push_back('>');
  if (escape)
    AppendEscaped(text);
  else
    out_.append(text);
  out_ += "</";
  out_.append(name);
  out_.push_back('>');
}

void Writer::AppendEscaped(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Characters that need no care are copied as one run, not byte by byte.
    std::size_t run = i;
    while (run < text.size() && !NeedsCare(static_cast<unsigned char>(text[run]))) ++run;
    out_.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      // Here "continue" restarts the outer loop; only bytes that reach the default go on to the
      // decoder.
      case '&': out_ += "&amp;"; ++i; continue;
      case '<': out_ += "&lt;"; ++i; continue;
      case '>': out_ += "&gt;"; ++i; continue;
      case '\t': out_.push_back('\t'); ++i; continue;
      case '\n': out_.push_back('\n'); ++i; continue;
      // A raw CR would be read back as a line feed.
      case '\r': out_ += "&#xD;"; ++i; continue;
      default: break;
    }
    std::size_t start = i;
    char32_t cp = DecodeUtf8(text, i);
    // U+FFFD marks a decoding error, but may also stand in the text itself. The genuine character
    // is three bytes starting with EF, and is kept without being counted.
    bool malformed = cp == 0xFFFD && !(i - start == 3 && static_cast<unsigned char>(text[start]) == 0xEF);
    // XML 1.0 carries neither most control characters nor U+FFFE/U+FFFF.
    if (malformed || cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) {
      ++replaced_;
      out_ += "\xEF\xBF\xBD";
    } else {
      out_.append(text.substr(start, i - start));
    }
  }
}

void Writer::Integer(std::string_view name, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  Plain(name, {buf, static_cast<std::size_t>(r.ptr - buf)});
}

void Writer::Unsigned(std::string_view name, std::uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  Plain(name, {buf, static_cast<std::size_t>(r.ptr - buf)});
}

void Writer::Float(std::string_view name, float value) {
  char buf[32];
  Plain(name, FormatFloat(value, buf));
}

void Writer::Double(std::string_view name, double value) {
  char buf[32];
  Plain(name, FormatDouble(value, buf));
}

}  // namespace Zelvo::Xml
