#pragma once
// How a record type tells the stored-data codec its members. Each type
// declares them once, in stored order, and that one list drives writing and
// reading:
//
//   struct PlayerCardData {
//     int id = 0;
//     bool unlocked = false;
//     int level = 1;
//
//     static constexpr auto XmlMembers() {
//       return Zelvo::Xml::Record<PlayerCardData>("PlayerCardData")
//           .Field("id", &PlayerCardData::id)
//           .Field("unlocked", &PlayerCardData::unlocked)
//           .Field("level", &PlayerCardData::level);
//     }
//   };
//
// The stored order is a base type's members first (.Base<B>()), then the
// type's own public fields (.Field), then its read-write properties
// (.Property with a getter and a setter); the builder refuses any other
// order at compile time. A type that cannot be edited declares its list
// through a free function `XmlMembers(std::type_identity<T>)` found by ADL.
//
// Enumerations are stored by member name and declare their names with a
// free (or friend) function found by ADL:
//
//   enum class Sex { MALE, FEMALE };
//   constexpr auto XmlEnum(Sex) {
//     return Zelvo::Xml::Enum<Sex>("Sex", {{Sex::MALE, "MALE"}, {Sex::FEMALE, "FEMALE"}});
//   }
//
// Members may be bool, integers, float, double, std::string, enumerations,
// Zelvo::DateTime, std::vector of any of these, other records, and
// std::optional of any of them (an empty optional is left out, as a null
// reference is).

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Zelvo::Xml {

// Entry kinds, in the only order a list may hold them.
enum class EntryKind { Base = 0, Field = 1, Property = 2 };

template <class Owner, class T, class Declaring>
struct FieldEntry {
  static constexpr EntryKind kKind = EntryKind::Field;
  using Value = T;
  std::string_view name;
  T Declaring::*pointer;

  const T& Get(const Owner& o) const { return o.*pointer; }
  T& Ref(Owner& o) const { return o.*pointer; }
};

template <class Owner, class T, class Getter, class Setter>
struct PropertyEntry {
  static constexpr EntryKind kKind = EntryKind::Property;
  using Value = T;
  std::string_view name;
  Getter getter;
  Setter setter;

  decltype(auto) Get(const Owner& o) const { return std::invoke(getter, o); }
  void Set(Owner& o, T&& value) const { std::invoke(setter, o, std::move(value)); }
};

template <class Owner, class BaseType>
struct BaseEntry {
  static constexpr EntryKind kKind = EntryKind::Base;
  using Type = BaseType;
};

template <class Owner, class... Es>
class Record {
 public:
  using OwnerType = Owner;

  constexpr explicit Record(std::string_view name) : name_(name) {}
  constexpr Record(std::string_view name, std::tuple<Es...> entries)
      : name_(name), entries_(std::move(entries)) {}

  // The element name of the type: the root of a stored document, and the
  // item name in lists.
  constexpr std::string_view Name() const { return name_; }
  constexpr const std::tuple<Es...>& Entries() const { return entries_; }

  template <class BaseType>
  constexpr auto Base() const {
    static_assert(std::is_base_of_v<BaseType, Owner>, "not a base of the record");
    static_assert(kLastKind == EntryKind::Base, "a base type's members come first");
    return Append(BaseEntry<Owner, BaseType>{});
  }

  template <class T, class Declaring>
  constexpr auto Field(std::string_view name, T Declaring::*pointer) const {
    static_assert(std::is_base_of_v<Declaring, Owner>, "member of another type");
    static_assert(!std::is_function_v<T>, "Field takes a data member");
    static_assert(kLastKind != EntryKind::Property, "public fields come before properties");
    return Append(FieldEntry<Owner, T, Declaring>{name, pointer});
  }

  template <class Getter, class Setter>
  constexpr auto Property(std::string_view name, Getter getter, Setter setter) const {
    using T = std::remove_cvref_t<std::invoke_result_t<Getter, const Owner&>>;
    static_assert(std::is_invocable_v<Setter, Owner&, T&&>, "setter must take the getter's type");
    return Append(PropertyEntry<Owner, T, Getter, Setter>{name, getter, setter});
  }

 private:
  static constexpr EntryKind kLastKind = [] {
    EntryKind k = EntryKind::Base;
    ((k = Es::kKind), ...);
    return k;
  }();

  template <class E>
  constexpr auto Append(E entry) const {
    return Record<Owner, Es..., E>(name_, std::tuple_cat(entries_, std::tuple<E>(entry)));
  }

  std::string_view name_;
  std::tuple<Es...> entries_;
};

template <class E>
struct EnumMember {
  E value;
  std::string_view name;
};

template <class E, std::size_t N>
struct EnumNames {
  std::string_view typeName;
  std::array<EnumMember<E>, N> members;

  constexpr const std::string_view* NameOf(E v) const {
    for (const auto& m : members)
      if (m.value == v) return &m.name;
    return nullptr;
  }
  constexpr const E* ValueOf(std::string_view name) const {
    for (const auto& m : members)
      if (m.name == name) return &m.value;
    return nullptr;
  }
};

template <class E, std::size_t N>
constexpr EnumNames<E, N> Enum(std::string_view typeName, const EnumMember<E> (&members)[N]) {
  static_assert(std::is_enum_v<E>);
  EnumNames<E, N> names{typeName, {}};
  for (std::size_t i = 0; i < N; ++i) names.members[i] = members[i];
  return names;
}

// Lookup of the declarations.
template <class T>
concept HasMemberList = requires { T::XmlMembers(); };
template <class T>
concept HasFreeMemberList = requires { XmlMembers(std::type_identity<T>{}); };
template <class T>
concept XmlRecord = HasMemberList<T> || HasFreeMemberList<T>;
template <class T>
concept XmlEnumeration = std::is_enum_v<T> && requires(T v) { XmlEnum(v); };

template <XmlRecord T>
constexpr auto MembersOf() {
  if constexpr (HasMemberList<T>)
    return T::XmlMembers();
  else
    return XmlMembers(std::type_identity<T>{});
}

template <XmlEnumeration E>
constexpr auto EnumNamesOf() {
  return XmlEnum(E{});
}

}  // namespace Zelvo::Xml
