/*
 * Holds the parts of the XML codec that do not depend on the member types: reading an element's
 * text, building the error messages and opening a document. ParseDocument strips the byte-order
 * mark, parses the bytes and returns the one root element, from which the templates of the header
 * descend. They fetch strings through ElementText, which cleans them, and other scalars through
 * ElementTextView, which avoids a copy where it can.
 */
#include "framework/core/serialization/xml_codec.h"

#include "engine/app/log.h"
#include "framework/core/text_encoding.h"

namespace Zelvo::Xml {

namespace detail {

namespace {
// Quotes at most 64 bytes, so a number of 5000 digits does not flood the error message.
std::string Describe(pugi::xml_node node, std::string_view text) {
  std::string shown(text.substr(0, 64));
  if (text.size() > 64) shown += "...";
  return std::string("<") + node.name() + "> holds \"" + shown + "\"";
}

bool HasElementChild(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return true;
  return false;
}

// Copies plain ASCII directly and decodes the rest. DecodeUtf8 moves i past the character it read,
// so start to i is the stretch to copy unchanged.
void AppendClean(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t start = i;
    char32_t cp = DecodeUtf8(text, i);
    bool allowedControl = cp == '\t' || cp == '\n' || cp == '\r';
    if ((cp < 0x20 && !allowedControl) || cp == 0xFFFE || cp == 0xFFFF)
      out += "\xEF\xBF\xBD";
    else if (cp == 0xFFFD)
      out += "\xEF\xBF\xBD";  // malformed bytes or the character itself
    else
      out.append(text.substr(start, i - start));
  }
}
}  // namespace

void ThrowBadValue(pugi::xml_node node, std::string_view text, std::string_view type) {
  throw SerializationError("StringHelper::Load: " + Describe(node, text) + ", which is no " +
                           std::string(type));
}

void ThrowOutOfRange(pugi::xml_node node, std::string_view text, std::string_view type) {
  throw SerializationError("StringHelper::Load: " + Describe(node, text) +
                           ", which is out of the range of " + std::string(type));
}

// The result points into the document or into scratch, so both must outlive it. Text split by a
// CDATA section, as in a<![CDATA[b]]>c, arrives as several nodes and is joined in scratch to
// "abc".
std::string_view ElementTextView(pugi::xml_node node, std::string& scratch) {
  pugi::xml_node first = node.first_child();
  if (!first) return {};
  if (!first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
    return first.value();
  if (HasElementChild(node))
    throw SerializationError(std::string("StringHelper::Load: <") + node.name() +
                             "> holds elements where a value belongs");
  scratch.clear();
  for (pugi::xml_node c = first; c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) scratch += c.value();
  return scratch;
}

std::string ElementText(pugi::xml_node node) {
  std::string scratch;
  std::string_view raw = ElementTextView(node, scratch);
  std::string out;
  out.reserve(raw.size());
  AppendClean(out, raw);
  return out;
}

void ReportReplacedCharacters(int count) {
  if (count > 0)
    engine::Log::Warning("StringHelper::Save: " + std::to_string(count) +
                         " character(s) that XML cannot carry were stored as U+FFFD");
}

}  // namespace detail

pugi::xml_node ParseDocument(std::vector<std::uint8_t>& bytes, pugi::xml_document& doc,
                             std::string_view who) {
  const std::uint8_t* b = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t skip = 0;
  pugi::xml_encoding encoding = pugi::encoding_utf8;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    // The four-byte marks are tested before the two-byte ones, since FF FE 00 00 also begins with
    // the UTF-16 mark FF FE and would be taken for it.
    skip = 3;
  } else if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
    skip = 4;
    encoding = pugi::encoding_utf32_le;
  } else if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
    skip = 4;
    encoding = pugi::encoding_utf32_be;
  } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    skip = 2;
    encoding = pugi::encoding_utf16_le;
  } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    skip = 2;
    encoding = pugi::encoding_utf16_be;
  }
  // White space that is the whole content of an element is kept, so <string> </string> reads as
  // one space, while the indentation between elements makes no nodes.
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
  pugi::xml_parse_result result =
      doc.load_buffer_inplace(bytes.data() + skip, n - skip, kOptions, encoding);
  if (!result)
    throw SerializationError(std::string(who) + ": the text is no well-formed XML document (" +
                             result.description() + " at byte " +
                             std::to_string(result.offset + static_cast<std::ptrdiff_t>(skip)) + ")");
  // Parsing alone does not ensure a single root, so the top level is walked here. The null root
  // also serves as the sign that no element has been met yet.
  pugi::xml_node root;
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      if (root) throw SerializationError(std::string(who) + ": the document has several root elements");
      root = c;
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      throw SerializationError(std::string(who) + ": the document has text outside its root element");
    }
  }
  if (!root) throw SerializationError(std::string(who) + ": the document has no root element");
  return root;
}

}  // namespace Zelvo::Xml
