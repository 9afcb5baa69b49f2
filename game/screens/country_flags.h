#pragma once
// The country table: a text asset of lines "code,\"flag file\",...", the
// flag's file name being the text between the first two double quotes of
// the second field. Flags are the sprites "Flags/png/<file>".

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace CountryFlags {

inline constexpr std::string_view kAssetPath = "Flags/CountryFlags";
inline constexpr std::string_view kDefaultFlag = "Flags/png/default";

// Calls each with the flag file of every line of the table whose code is
// `code`, in file order: empty when its second field names none, nothing
// when the line has no second field.
void ForEachFlagFile(std::string_view table, std::string_view code,
                     const std::function<void(std::optional<std::string_view>)>& each);

// The flag sprite of a code, from the lines with a second field: the last
// one's, the default flag when it names none or a sprite that is not
// listed; none when no such line matches.
std::optional<std::string> FlagSprite(std::string_view table, std::string_view code);

// The shipped table's text (empty, logged, when it cannot be read).
std::string ShippedTable();

}  // namespace CountryFlags
