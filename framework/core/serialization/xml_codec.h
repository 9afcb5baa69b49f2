/*
 * Turns objects into XML and back by recursion over the member types at compile time. On the way
 * out, WriteDocument opens the root and WriteMembers hands each listed value to WriteValue, which
 * calls WriteMembers again for a nested record. On the way in, ReadDocument checks the root's
 * name, ReadMembers takes the child elements in document order, and ReadMember finds the entry
 * whose name matches for ReadValue to fill. Both directions pick the form of a value in an if
 * constexpr chain, so a new value type needs a branch in each, and one in ItemName if lists may
 * hold it.
 */
#pragma once
// The XML mapping of the stored-data codec, driven by the member lists of
// xml_record.h: writing an object as a document and reading it back.

#include <pugixml.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "framework/core/date_time.h"
#include "framework/core/serialization/serialization_error.h"
#include "framework/core/serialization/xml_record.h"
#include "framework/core/serialization/xml_values.h"
#include "framework/core/serialization/xml_writer.h"

namespace Zelvo::Xml {

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
// Depends on the template parameter, so a static_assert on it fires when an unsupported type is
// instantiated and not as soon as the template is parsed.
template <class>
inline constexpr bool kAlwaysFalse = false;

[[noreturn]] void ThrowBadValue(pugi::xml_node node, std::string_view text, std::string_view type);
[[noreturn]] void ThrowOutOfRange(pugi::xml_node node, std::string_view text, std::string_view type);
// The element's text: its character data, which must not hold elements.
// Characters XML cannot carry, and bytes that are no UTF-8, become U+FFFD.
std::string ElementText(pugi::xml_node node);
// The same without the clean-up, for numbers and names.
std::string_view ElementTextView(pugi::xml_node node, std::string& scratch);
void ReportReplacedCharacters(int count);
}  // namespace detail

// Declared ahead because ListItemName and ItemName call each other for nested lists.
template <class T>
constexpr std::string_view ItemName();

// Lists of lists are named "ArrayOf" and the capitalised item name.
template <class L>
struct ListItemName {
  // The name is built at compile time in static storage, so the view in value stays valid for the
  // whole run. For std::vector<int> the item "int" gives "ArrayOfInt". One level deeper, that name
  // is the item and gives "ArrayOfArrayOfInt".
  static constexpr auto kStorage = [] {
    constexpr std::string_view item = ItemName<typename L::value_type>();
    std::array<char, 7 + item.size()> s{};
    std::string_view prefix = "ArrayOf";
    for (std::size_t i = 0; i < prefix.size(); ++i) s[i] = prefix[i];
    for (std::size_t i = 0; i < item.size(); ++i) s[7 + i] = item[i];
    if (s[7] >= 'a' && s[7] <= 'z') s[7] = static_cast<char>(s[7] - 'a' + 'A');
    return s;
  }();
  static constexpr std::string_view value{kStorage.data(), kStorage.size()};
};

// The element name of one item of a list of T.
template <class T>
constexpr std::string_view ItemName() {
  // These names are part of the stored format: ReadValue skips list items under another name, so
  // changing one would make existing lists read as empty. long long is listed beside std::int64_t
  // because on some platforms the two are distinct types.
  if constexpr (std::is_same_v<T, bool>) return "boolean";
  else if constexpr (std::is_same_v<T, std::int8_t>) return "byte";
  else if constexpr (std::is_same_v<T, std::uint8_t>) return "unsignedByte";
  else if constexpr (std::is_same_v<T, std::int16_t>) return "short";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "unsignedShort";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "int";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "unsignedInt";
  else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, long long>) return "long";
  else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, unsigned long long>)
    return "unsignedLong";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, double>) return "double";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else if constexpr (std::is_same_v<T, DateTime>) return "dateTime";
  else if constexpr (XmlEnumeration<T>) return EnumNamesOf<T>().typeName;
  else if constexpr (XmlRecord<T>) return MembersOf<T>().Name();
  else if constexpr (detail::IsVector<T>::value) return ListItemName<T>::value;
  else static_assert(detail::kAlwaysFalse<T>, "this type has no XML form");
}

template <class T>
void WriteValue(Writer& w, std::string_view name, const T& value);

template <class Owner>
void WriteMembers(Writer& w, const Owner& object);

// Writes the entries in the order of the record's list, since the fold over the comma operator
// runs from left to right. That order therefore fixes the order of the elements in the document.
template <class Owner, class RecordT>
void WriteEntries(Writer& w, const Owner& object, const RecordT& record) {
  std::apply(
      [&](const auto&... entry) {
        (
            [&](const auto& e) {
              using E = std::remove_cvref_t<decltype(e)>;
              // A base entry adds no element of its own: the members of the base are written
              // straight into the element of the derived object.
              if constexpr (E::kKind == EntryKind::Base)
                WriteMembers<typename E::Type>(w, object);
              else
                WriteValue<typename E::Value>(w, e.name, e.Get(object));
            }(entry),
            ...);
      },
      record.Entries());
}

template <class Owner>
void WriteMembers(Writer& w, const Owner& object) {
  static constexpr auto kRecord = MembersOf<Owner>();
  WriteEntries(w, object, kRecord);
}

template <class T>
void WriteValue(Writer& w, std::string_view name, const T& value) {
  // An empty optional writes nothing at all, which keeps it apart from an optional holding an
  // empty string, whose element is written. The bool branch must come before the integer ones,
  // because bool counts as an unsigned integral type and would otherwise be written as a number.
  if constexpr (detail::IsOptional<T>::value) {
    if (value) WriteValue<typename T::value_type>(w, name, *value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Plain(name, value ? "true" : "false");
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.Integer(name, value);
  } else if constexpr (std::is_integral_v<T>) {
    w.Unsigned(name, value);
  } else if constexpr (std::is_same_v<T, float>) {
    w.Float(name, value);
  } else if constexpr (std::is_same_v<T, double>) {
    w.Double(name, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.Text(name, value);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    w.Plain(name, value.ToXmlString());
  } else if constexpr (XmlEnumeration<T>) {
    static constexpr auto kNames = EnumNamesOf<T>();
    const std::string_view* text = kNames.NameOf(value);
    // A value without a name could not be read back, so saving stops here instead of storing a
    // number that loading would reject.
    if (!text)
      throw SerializationError("StringHelper::Save: " + std::string(name) + " holds a value that " +
                               std::string(kNames.typeName) + " does not name");
    w.Plain(name, *text);
  } else if constexpr (detail::IsVector<T>::value) {
    using Item = typename T::value_type;
    // The list element is written even without items, so that an empty list replaces a default on
    // loading, whereas a missing element would leave the default in place.
    w.Open(name);
    for (const auto& item : value) WriteValue<Item>(w, ItemName<Item>(), item);
    w.Close(name);
  } else if constexpr (XmlRecord<T>) {
    w.Open(name);
    WriteMembers(w, value);
    w.Close(name);
  } else {
    static_assert(detail::kAlwaysFalse<T>, "this type has no XML form");
  }
}

// The document of an object: declaration and root element, without the
// byte-order mark.
template <XmlRecord T>
void WriteDocument(std::string& out, const T& object) {
  // Static, so that the views handed out by Name() do not depend on a temporary record.
  static constexpr auto kRecord = MembersOf<T>();
  Writer w(out);
  w.Declaration();
  w.OpenRoot(kRecord.Name());
  WriteMembers(w, object);
  w.Close(kRecord.Name());
  // Reported once after the last member, so one warning carries the total for the whole document.
  detail::ReportReplacedCharacters(w.ReplacedCharacters());
}

// Declared ahead because ReadValue and ReadMembers call each other for nested records.
template <class T>
void ReadValue(pugi::xml_node node, T& out);

template <class Owner>
bool ReadMember(pugi::xml_node child, std::string_view name, Owner& object);

// Returns whether some entry took the element. The fold over || stops at the first match, and a
// base entry searches the base's own list, where false lets the search go on with the next entry.
template <class Owner, class RecordT>
bool ReadEntries(pugi::xml_node child, std::string_view name, Owner& object, const RecordT& record) {
  return std::apply(
      [&](const auto&... entry) {
        return (
            [&](const auto& e) -> bool {
              using E = std::remove_cvref_t<decltype(e)>;
              if constexpr (E::kKind == EntryKind::Base) {
                return ReadMember<typename E::Type>(child, name, object);
              } else {
                if (e.name != name) return false;
                if constexpr (E::kKind == EntryKind::Field) {
                  ReadValue(child, e.Ref(object));
                } else {
                  // A property has no reference to read into, so the value is built apart and
                  // handed to its setter. A value that fails to parse throws before the setter
                  // runs.
                  typename E::Value value{};
                  ReadValue(child, value);
                  e.Set(object, std::move(value));
                }
                return true;
              }
            }(entry) ||
            ...);
      },
      record.Entries());
}

template <class Owner>
bool ReadMember(pugi::xml_node child, std::string_view name, Owner& object) {
  static constexpr auto kRecord = MembersOf<Owner>();
  return ReadEntries(child, name, object, kRecord);
}

// Reads the child elements of `node` into the members of `object`; unknown
// elements are skipped and missing ones leave the member as it was.
template <class Owner>
void ReadMembers(pugi::xml_node node, Owner& object) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // The result is ignored on purpose: false means an unknown element, which is left without
    // descending into it, so its depth costs no stack. If a name occurs twice, the later element
    // overwrites what the earlier one stored.
    ReadMember(child, std::string_view(child.name()), object);
  }
}

template <class T>
void ReadValue(pugi::xml_node node, T& out) {
  if constexpr (detail::IsOptional<T>::value) {
    // The presence of the element alone engages the optional, so <Password /> gives an empty
    // string and not an unset one.
    out.emplace();
    ReadValue(node, *out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out = detail::ElementText(node);
  } else if constexpr (detail::IsVector<T>::value) {
    using Item = typename T::value_type;
    static constexpr std::string_view kItem = ItemName<Item>();
    T items;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      // Items under another name are passed over without an error: in a list of int,
      // <int>4</int><long>9</long><int>5</int> gives {4, 5}.
      if (child.type() != pugi::node_element || std::string_view(child.name()) != kItem) continue;
      Item item{};
      ReadValue(child, item);
      items.push_back(std::move(item));
    }
    // Assigned after the last item has been read, so the old contents are replaced as a whole and
    // stay in place if an item throws.
    out = std::move(items);
  } else if constexpr (XmlRecord<T>) {
    // A nested object starts from its own type's defaults, not from
    // whatever the enclosing constructor put there.
    T fresh{};
    ReadMembers(node, fresh);
    out = std::move(fresh);
  } else {
    // Must live as long as text, which may point into it.
    std::string scratch;
    std::string_view text = detail::ElementTextView(node, scratch);
    if constexpr (std::is_same_v<T, bool>) {
      auto v = ParseBool(text);
      if (!v) detail::ThrowBadValue(node, text, "boolean");
      out = *v;
    } else if constexpr (std::is_integral_v<T>) {
      // The two failing cases need no break, because the functions they call do not return.
      switch (ParseInteger(text, out)) {
        case IntegerParse::Ok: break;
        case IntegerParse::Malformed: detail::ThrowBadValue(node, text, ItemName<T>());
        case IntegerParse::OutOfRange: detail::ThrowOutOfRange(node, text, ItemName<T>());
      }
    } else if constexpr (std::is_same_v<T, float>) {
      auto v = ParseFloat(text);
      if (!v) detail::ThrowBadValue(node, text, "float");
      out = *v;
    } else if constexpr (std::is_same_v<T, double>) {
      auto v = ParseDouble(text);
      if (!v) detail::ThrowBadValue(node, text, "double");
      out = *v;
    } else if constexpr (std::is_same_v<T, DateTime>) {
      auto v = DateTime::ParseXml(text);
      if (!v) detail::ThrowBadValue(node, text, "dateTime");
      out = *v;
    } else if constexpr (XmlEnumeration<T>) {
      static constexpr auto kNames = EnumNamesOf<T>();
      // White space around the name is dropped before the lookup, while the error message quotes
      // the text as it stood.
      const T* v = kNames.ValueOf(TrimXmlSpace(text));
      if (!v) detail::ThrowBadValue(node, text, kNames.typeName);
      out = *v;
    } else {
      static_assert(detail::kAlwaysFalse<T>, "this type has no XML form");
    }
  }
}

// Bytes of a stored document to its root element: a leading byte-order
// mark chooses UTF-8, UTF-16 or UTF-32 (UTF-8 without one). The document
// is parsed in place, so `bytes` must outlive `doc`. Throws
// SerializationError when the bytes are no well-formed document.
pugi::xml_node ParseDocument(std::vector<std::uint8_t>& bytes, pugi::xml_document& doc,
                             std::string_view who);

template <XmlRecord T>
T ReadDocument(pugi::xml_node root, std::string_view who) {
  static constexpr auto kRecord = MembersOf<T>();
  // Unknown elements are skipped, so without this check a document of another type would load
  // without complaint as an object full of defaults.
  if (std::string_view(root.name()) != kRecord.Name())
    throw SerializationError(std::string(who) + ": the document holds <" + root.name() +
                             ">, not <" + std::string(kRecord.Name()) + ">");
  // Starts from the type's defaults, which is what members missing from the document keep. The
  // object is returned by value, so a throw halfway leaves the caller no half-read object.
  T object{};
  ReadMembers(root, object);
  return object;
}

}  // namespace Zelvo::Xml
