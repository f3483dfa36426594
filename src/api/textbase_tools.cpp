#include "affinity/textbase.h"

#include <set>

#include "base/cp437.h"
#include "base/errors.h"
#include "chapters/chapters.h"
#include "chapters/reachable_keys.h"
#include "textbase/builder.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/dump.h"
#include "textbase/line_warnings.h"
#include "textbase/text_base.h"

namespace affinity {
namespace {

// What the folder's report bases hold against what the report can ask for:
// a key the report can ask for that a base lacks (a fault with --strict, else
// a warning), and a passage no profile leads to (a warning). A base whose
// index is missing is a fault of the check already.
void check_coverage(const std::filesystem::path& dir, bool strict, std::vector<std::string>& faults,
                    std::vector<std::string>& warnings) {
  textbase::TextBase text_base(dir);
  for (const chapters::BaseKeys& base : chapters::reachable_keys()) {
    const std::filesystem::path index_path = dir / (base.text_base_name + ".INX");
    std::error_code error;
    if (!std::filesystem::is_regular_file(index_path, error)) continue;
    text_base.find_passage(base.text_base_name, "");  // loads the base
    std::set<std::string> held;
    for (const textbase::IndexEntry& entry : text_base.index().entries) held.insert(textbase::key_text(entry.key));
    std::set<std::string> reachable;
    for (const chapters::ReachableKey& key : base.keys) {
      reachable.insert(key.key);
      if (held.count(key.key)) continue;
      const std::string line = index_path.string() + ": " + (strict ? "" : "warning: ") + "no passage \"" +
                               base::cp437_to_utf8(key.key) + "\" (" + base::cp437_to_utf8(key.when) + ")";
      (strict ? faults : warnings).push_back(line);
    }
    const auto& entries = text_base.index().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string key = textbase::key_text(entries[i].key);
      if (reachable.count(key)) continue;
      warnings.push_back(index_path.string() + ": warning: entry " + std::to_string(i + 1) + " \"" +
                         base::cp437_to_utf8(key) + "\": the report never looks this key up (dead text)");
    }
  }
}

}  // namespace

std::vector<std::string> build_text_bases(const std::filesystem::path& source_dir,
                                          const std::filesystem::path& out_dir) {
  const auto sources = textbase::read_sources(source_dir);
  textbase::write_built(textbase::build_text_bases(sources), out_dir);
  std::vector<std::string> warnings;
  for (const textbase::NamedSource& named : sources) {
    for (std::string& warning : textbase::source_warnings(named.source)) warnings.push_back(std::move(warning));
  }
  return warnings;
}

std::string dump_text_base(const std::filesystem::path& dir, std::string_view stem) {
  return textbase::dump_base(dir, stem);
}

// The report's bases and any other base of the folder; the faults, then the
// warnings: coverage of the report's keys, and lines the screen cuts or whose
// placeholders stay as written.
TextBaseCheck check_text_bases(const std::filesystem::path& dir, bool strict) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) throw InputError(dir.string() + ": not a folder");
  TextBaseCheck check;
  std::vector<std::string>& faults = check.faults;
  faults = textbase::check_folder(dir, chapters::report_bases(), nullptr);

  std::set<std::string> others;
  for (const auto& item : std::filesystem::directory_iterator(dir, error)) {
    const std::string extension = item.path().extension().string();
    if (extension == ".INX" || extension == ".NTX") others.insert(item.path().stem().string());
  }
  std::set<std::string> stems = others;
  for (std::string_view stem : chapters::report_bases()) others.erase(std::string(stem));
  textbase::Dictionary dictionary;
  bool have_dictionary = true;
  try {
    dictionary = textbase::load_dictionary(dir / textbase::kDictionaryFileName);
  } catch (const InputError&) {
    have_dictionary = false;  // already a fault of the folder
  }
  for (const std::string& stem : others) {
    const auto base_faults = textbase::check_base(dir, stem, have_dictionary ? &dictionary : nullptr);
    faults.insert(faults.end(), base_faults.begin(), base_faults.end());
  }

  std::vector<std::string>& warnings = check.warnings;
  check_coverage(dir, strict, faults, warnings);
  if (have_dictionary) {
    for (const std::string& stem : stems) {
      // Only a sound base is decoded.
      if (!textbase::check_base(dir, stem, &dictionary).empty()) continue;
      const auto base_warnings = textbase::base_warnings(dir, stem, dictionary);
      warnings.insert(warnings.end(), base_warnings.begin(), base_warnings.end());
    }
  }
  return check;
}

std::string text_base_keys(const std::optional<std::string>& base_name) {
  const std::vector<chapters::BaseKeys> bases = chapters::reachable_keys();
  std::string out;
  bool known = false;
  for (const chapters::BaseKeys& base : bases) {
    if (base_name && *base_name != base.text_base_name) continue;
    known = true;
    out += "# " + base.text_base_name + ": " + std::to_string(base.keys.size()) + " keys\n";
    for (const chapters::ReachableKey& key : base.keys) {
      out += base::cp437_to_utf8(key.key) + ": " + base::cp437_to_utf8(key.when) + "\n";
    }
  }
  if (!known) {
    std::string names;
    for (const chapters::BaseKeys& base : bases) names += (names.empty() ? "" : ", ") + base.text_base_name;
    throw InputError(*base_name + ": not a text base of the report (" + names + ")");
  }
  return out;
}

}  // namespace affinity
