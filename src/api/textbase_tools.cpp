/*
 * Builds, dumps and checks text base folders, and lists the keys the report can look up. The check
 * gathers faults and warnings in one result: first the folder's structure, then bases the report
 * doesn't use, then coverage of the report's keys, then line warnings for sound bases. Its summary
 * comes last because it counts the faults gathered by all the earlier steps. Building runs from
 * sources to files in one pass, with the refusal step placed before the first write.
 */
#include "affinity/textbase.h"

#include <algorithm>
#include <set>

#include "base/cp437.h"
#include "affinity/errors.h"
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
                    std::vector<std::string>& warnings, std::vector<std::string>& lacking) {
  textbase::TextBase text_base(dir);
  for (const chapters::BaseKeys& base : chapters::reachable_keys()) {
    const std::filesystem::path index_path = dir / (base.text_base_name + ".INX");
    // With an error code, a file system error makes the test below false and the base is passed
    // over instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(index_path, error)) continue;
    // The empty key is not looked up for its passage: the call is made so that index() below
    // refers to this base and not to the one before it.
    text_base.find_passage(base.text_base_name, "");  // loads the base
    std::set<std::string> held;
    // Index keys are turned into text first, so that they compare equal to the keys from
    // reachable_keys().
    for (const textbase::IndexEntry& entry : text_base.index().entries) held.insert(textbase::key_text(entry.key));
    std::set<std::string> reachable;
    for (const chapters::ReachableKey& key : base.keys) {
      reachable.insert(key.key);
      if (held.count(key.key)) continue;
      // With strict the line goes to the faults and has no "warning: " in it; the two choices must
      // stay in step.
      const std::string line = index_path.string() + ": " + (strict ? "" : "warning: ") + "no passage \"" +
                               base::cp437_to_utf8(key.key) + "\" (" + base::cp437_to_utf8(key.when) + ")";
      (strict ? faults : warnings).push_back(line);
      // Recorded in both modes, so a caller can find the lacking keys without picking them out of
      // the other messages.
      lacking.push_back(line);
    }
    const auto& entries = text_base.index().entries;
    // Goes through the entries and not the held set, so that each message can give the entry's
    // place in the index, counted from 1, and a repeated key is reported at each place.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string key = textbase::key_text(entries[i].key);
      // A family covers keys by pattern, so a key missing from the reachable list may still be one
      // the report asks for.
      if (reachable.count(key) || chapters::in_key_family(base, key)) continue;
      warnings.push_back(index_path.string() + ": warning: entry " + std::to_string(i + 1) + " \"" +
                         base::cp437_to_utf8(key) + "\": the report never looks this key up (dead text)");
    }
  }
}

// 1231 as "1,231".
std::string with_thousands(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so an inserted comma doesn't shift the places still to come. For
  // 1234567, at is 7 and a comma goes in at 4, giving 1234,567; then at is 4 and one goes in at 1,
  // giving 1,234,567. Three digits or fewer stay as they are.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// Zero takes the plural form, as in "0 bases".
std::string count_text(std::size_t number, const char* one, const char* many) {
  return with_thousands(number) + " " + (number == 1 ? one : many);
}

std::string folder_summary(std::size_t bases, std::size_t passages, std::size_t dictionary_entries) {
  return count_text(bases, "base", "bases") + ", " + count_text(passages, "passage", "passages") + ", " +
         count_text(dictionary_entries, "dictionary entry", "dictionary entries");
}

std::string report_base_names() {
  std::string names;
  for (std::string_view stem : chapters::report_bases()) names += (names.empty() ? "" : ", ") + std::string(stem);
  return names;
}

bool is_report_base(std::string_view stem) {
  const auto bases = chapters::report_bases();
  return std::find(bases.begin(), bases.end(), stem) != bases.end();
}

}  // namespace

TextBaseBuild build_text_bases(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir) {
  const auto sources = textbase::read_sources(source_dir);
  const textbase::BuiltFolder built = textbase::build_text_bases(sources);
  // Must run before write_built(), so that a refusal comes before the new bases are written to the
  // output folder.
  textbase::refuse_stale_bases(built, out_dir);
  textbase::write_built(built, out_dir);
  TextBaseBuild result;
  std::set<std::string> stems;
  std::size_t passages = 0;
  for (const textbase::NamedSource& named : sources) {
    stems.insert(named.stem);
    passages += named.source.passages.size();
    // An extra base is still built and counted in the summary; it only earns a warning.
    if (!is_report_base(named.stem)) {
      result.warnings.push_back((source_dir / (named.stem + ".txt")).string() +
                                ": warning: not a text base of the report (" + report_base_names() +
                                "): built, but never read");
    }
  }
  // The opposite case: a base the report wants but the sources lack. It is a warning too, so a
  // partial source folder can be built.
  for (std::string_view stem : chapters::report_bases()) {
    if (stems.count(std::string(stem)) == 0) {
      result.warnings.push_back(source_dir.string() + ": warning: no " + std::string(stem) +
                                ".txt: the report's base " + std::string(stem) + " is not built");
    }
  }
  for (const textbase::NamedSource& named : sources) {
    for (std::string& warning : textbase::source_warnings(named.source)) result.warnings.push_back(std::move(warning));
  }
  result.summary = folder_summary(sources.size(), passages, built.dictionary.size());
  return result;
}

TextBaseDump dump_text_base(const std::filesystem::path& dir, std::string_view stem) {
  TextBaseDump dump;
  dump.source = textbase::dump_base(dir, stem);
  // A dictionary that can't be loaded throws and ends the dump; check_text_bases() instead catches
  // that InputError and goes on.
  const textbase::Dictionary dictionary = textbase::load_dictionary(dir / textbase::kDictionaryFileName);
  dump.faults = textbase::check_base(dir, stem, &dictionary, nullptr,
                                     (dir / textbase::kDictionaryFileName).string());
  return dump;
}

// The report's bases and any other base of the folder; the faults, then the
// warnings: coverage of the report's keys, and lines the screen cuts or whose
// placeholders stay as written.
TextBaseCheck check_text_bases(const std::filesystem::path& dir, bool strict) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) throw InputError(dir.string() + ": not a folder");
  TextBaseCheck check;
  std::vector<std::string>& faults = check.faults;
  // Assigned, not appended, so this must stay the first step that fills the faults.
  faults = textbase::check_folder(dir, chapters::report_bases(), nullptr);

  std::set<std::string> others;
  for (const auto& item : std::filesystem::directory_iterator(dir, error)) {
    const std::string extension = item.path().extension().string();
    // The comparison is case-sensitive. A base with only one of its two files is also collected,
    // so the check below can report the missing one.
    if (extension == ".INX" || extension == ".NTX") others.insert(item.path().stem().string());
  }
  // Copied before the report's bases are taken out: others is what still needs its own check,
  // while stems keeps every base found for the line warnings.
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
    const auto base_faults = textbase::check_base(dir, stem, have_dictionary ? &dictionary : nullptr, nullptr,
                                                  (dir / textbase::kDictionaryFileName).string());
    faults.insert(faults.end(), base_faults.begin(), base_faults.end());
  }

  std::vector<std::string>& warnings = check.warnings;
  // Runs before the summary is made, since with strict it adds to the faults counted there.
  check_coverage(dir, strict, faults, warnings, check.lacking_keys);
  if (have_dictionary) {
    for (const std::string& stem : stems) {
      // Only a sound base is decoded.
      if (!textbase::check_base(dir, stem, &dictionary).empty()) continue;
      const auto base_warnings = textbase::base_warnings(dir, stem, dictionary);
      warnings.insert(warnings.end(), base_warnings.begin(), base_warnings.end());
    }
  }

  std::size_t bases = 0;
  std::size_t passages = 0;
  // Added only now, after the line warnings, so that the count considers the report's bases too;
  // those without an index are skipped below.
  for (const std::string_view stem : chapters::report_bases()) stems.insert(std::string(stem));
  textbase::TextBase text_base(dir);
  for (const std::string& stem : stems) {
    if (!std::filesystem::is_regular_file(dir / (stem + ".INX"), error)) continue;
    ++bases;
    text_base.find_passage(stem, "");  // loads the base
    passages += text_base.index().entries.size();
  }
  // Without a usable dictionary the summary shows 0 dictionary entries.
  check.summary = folder_summary(bases, passages, have_dictionary ? dictionary.size() : 0);
  if (!faults.empty()) check.summary += ", " + count_text(faults.size(), "fault", "faults");
  return check;
}

std::string text_base_keys(const std::optional<std::string>& base_name) {
  const std::vector<chapters::BaseKeys> bases = chapters::reachable_keys();
  std::string out;
  bool known = false;
  for (const chapters::BaseKeys& base : bases) {
    // With no name given, each base is listed and counts as known, so the error below is for a
    // name that matched nothing.
    if (base_name && *base_name != base.text_base_name) continue;
    known = true;
    out += "# " + base.text_base_name + ": " + std::to_string(base.keys.size()) + " keys";
    if (!base.patterns.empty()) out += " and " + std::to_string(base.patterns.size()) + " key families";
    out += "\n";
    for (const chapters::ReachableKey& key : chapters::key_listing(base)) {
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
