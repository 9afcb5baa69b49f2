/*
 * Turns a folder of readable language sources into assets with hashed keys, or checks that the
 * assets on disk still match them. BuildLanguageAssets parses each file, has LanguageFromSource
 * validate it, compares the ids with the English ones, and only then writes or compares the text
 * from LanguageAssetText. Problems collect in one error list, so a run reports more than the first
 * one, and any problem in the sources ends the run before an asset is touched.
 */
#include "framework/services/i18n/language_assets.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "framework/core/string_helper.h"
#include "framework/services/i18n/localization_manager.h"

namespace Zelvo::I18n {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, which the exact comparison with the built text relies on.
// No value means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The ids are kept beside the messages because those hold only hashes, and the comparison with
// English has to name the ids.
struct Source {
  std::string file;
  std::shared_ptr<LanguageMessages> messages;
  std::set<std::string> ids;
};

}  // namespace

std::shared_ptr<LanguageMessages> LanguageFromSource(const nlohmann::json& source, const std::string& origin,
                                                     std::vector<std::string>& errors) {
  // The list may already hold errors of earlier files, so this source is judged by growth alone:
  // with 2 errors on entry it passes if there are still 2 at the end.
  const std::size_t before = errors.size();
  auto error = [&](const std::string& why) { errors.push_back(origin + ": " + why); };
  if (!source.is_object()) {
    error("not a JSON object");
    return nullptr;
  }
  auto language = source.find("language");
  if (language == source.end() || !language->is_string()) {
    error("no \"language\" text");
    return nullptr;
  }
  const std::string name = language->get<std::string>();
  const auto& supported = LocalizationManager::supportedLanguages;
  // The match is exact, so "english" is refused. The check goes on afterwards so that faults in
  // the texts are reported in the same run.
  if (std::find(supported.begin(), supported.end(), name) == supported.end())
    error("\"" + name + "\" is not a supported language name");
  auto texts = source.find("texts");
  if (texts == source.end() || !texts->is_object() || texts->empty()) {
    error("no \"texts\" object with at least one text");
    return nullptr;
  }
  std::map<std::string, std::string> table;
  std::map<std::uint64_t, std::string> seen;
  for (const auto& [id, text] : texts->items()) {
    if (!text.is_string()) {
      error("the text of " + id + " is not a text");
      continue;
    }
    const std::uint64_t key = StringHelper::Hash(id);
    // The ids of a JSON object are distinct here, so a key already present means two different ids
    // with one hash, and one text would replace the other in the asset. The failed emplace leaves
    // the first id in place, which lets the message name both.
    if (auto [it, fresh] = seen.emplace(key, id); !fresh) error("ids " + it->second + " and " + id + " share a hash");
    table[id] = text.get<std::string>();
  }
  if (errors.size() != before) return nullptr;
  return LanguageMessages::CreateInstance(name, table);
}

std::string LanguageAssetText(const LanguageMessages& messages) { return messages.ToJson().dump(2) + "\n"; }

LanguageBuildResult BuildLanguageAssets(const fs::path& sourceDir, const fs::path& outDir, bool write) {
  LanguageBuildResult result;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(sourceDir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  if (ec || files.empty()) {
    result.errors.push_back(sourceDir.string() + ": no language sources");
    return result;
  }
  // Directory order is unspecified; sorting keeps the order of the errors the same from run to
  // run.
  std::sort(files.begin(), files.end());

  std::vector<Source> sources;
  for (const fs::path& file : files) {
    ++result.sources;
    auto text = ReadFile(file);
    // With exceptions turned off, a syntax error comes back as a discarded value, so one bad file
    // does not stop the others.
    auto json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!text || json.is_discarded()) {
      result.errors.push_back(file.string() + ": not readable JSON");
      continue;
    }
    auto messages = LanguageFromSource(json, file.string(), result.errors);
    if (!messages) continue;
    Source s{file.string(), messages, {}};
    for (const auto& [id, _] : json["texts"].items()) s.ids.insert(id);
    sources.push_back(std::move(s));
  }

  // Every language offers the same texts as English.
  auto english = std::find_if(sources.begin(), sources.end(),
                              [](const Source& s) { return s.messages->Language() == "English"; });
  if (english == sources.end()) {
    result.errors.push_back(sourceDir.string() + ": no English source");
  } else {
    for (const Source& s : sources) {
      // Both directions are checked: ids missing here, then ids English lacks. English compared
      // with itself adds nothing.
      for (const std::string& id : english->ids)
        if (!s.ids.count(id)) result.errors.push_back(s.file + ": no text for " + id);
      for (const std::string& id : s.ids)
        if (!english->ids.count(id)) result.errors.push_back(s.file + ": " + id + " is not in English");
    }
  }
  if (!result.errors.empty()) return result;

  for (const Source& s : sources) {
    const fs::path asset = outDir / (LanguageAssetName(s.messages->Language()) + ".json");
    const std::string wanted = LanguageAssetText(*s.messages);
    if (!write) {
      // A missing asset reads as no value, which differs from every string, so it is listed as
      // stale too.
      if (ReadFile(asset) != wanted) result.stale.push_back(asset.string());
      continue;
    }
    fs::create_directories(outDir, ec);
    // The text goes to a temporary file that is renamed over the asset, so a failed write leaves
    // the old asset whole. The inner block closes the stream before the rename, and the flush
    // brings out errors of buffered data.
    const fs::path temporary = asset.string() + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << wanted;
      if (!out.flush()) {
        result.errors.push_back(asset.string() + ": cannot write");
        continue;
      }
    }
    fs::rename(temporary, asset, ec);
    if (ec)
      result.errors.push_back(asset.string() + ": cannot write");
    else
      ++result.written;
  }
  return result;
}

}  // namespace Zelvo::I18n
