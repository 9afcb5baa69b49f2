#pragma once
// Builds the language assets from their readable sources, so nobody edits
// hashed keys by hand.
//
// A source is a JSON file in assets/Localization/sources/ naming its
// language and mapping text ids to texts:
//   { "language": "Spanish", "texts": { "TUTORIAL_026": "..." } }
// Each gives the asset Localization/localization.<language in lower
// case>.json. The output is reproducible: keys in ascending order, two
// spaces of indent, a final newline. Every language must have the same ids
// as English, and no two ids may share a hash.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/services/i18n/language_messages.h"

namespace Zelvo::I18n {

struct LanguageBuildResult {
  int sources = 0;
  int written = 0;                  // assets written (write mode)
  std::vector<std::string> stale;   // assets that differ from their source (check mode)
  std::vector<std::string> errors;  // sources that cannot be built
  bool Ok() const { return errors.empty() && stale.empty(); }
};

// The asset of one source; nothing (with the reasons in errors) when the
// source is malformed.
std::shared_ptr<LanguageMessages> LanguageFromSource(const nlohmann::json& source, const std::string& origin,
                                                     std::vector<std::string>& errors);
// The stored text of an asset.
std::string LanguageAssetText(const LanguageMessages& messages);
// Builds every source of sourceDir into outDir; with write false only
// compares and lists the stale assets.
LanguageBuildResult BuildLanguageAssets(const std::filesystem::path& sourceDir,
                                        const std::filesystem::path& outDir, bool write);

}  // namespace Zelvo::I18n
