/*
 * Turns a coded base back into source text: it loads the dictionary and the base, sorts a copy of
 * the index entries by key, decodes the lines of each and hands them all to the source formatter.
 * One key that cannot be written stops the whole dump, so no partial text comes back.
 */
#include "textbase/dump.h"

#include <algorithm>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "base/file_bytes.h"
#include "textbase/decode.h"
#include "textbase/dictionary.h"
#include "textbase/source_format.h"
#include "textbase/text_base.h"

namespace affinity::textbase {

std::string dump_base(const std::filesystem::path& dir, std::string_view stem) {
  const std::string base_name(stem);
  const Dictionary dictionary = load_dictionary(dir / kDictionaryFileName);
  for (const char* extension : {".INX", ".NTX"}) {
    const std::filesystem::path path = dir / (base_name + extension);
    // Tried before the base is loaded, so that the error names the file at fault.
    if (!base::ReadOnlyFile(path.c_str()).is_open()) throw InputError(path.string() + ": cannot be read");
  }

  TextBase base(dir);
  base.find_passage(base_name, "");  // loads the base
  std::vector<IndexEntry> entries = base.index().entries;
  // Stable, so entries with equal keys keep their index order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return compare_keys(a.key, b.key) < 0; });

  std::vector<PassageText> passages;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& entry = entries[i];
    PassageText& passage = passages.emplace_back();
    passage.key = key_text(entry.key);
    // Compared unsigned, since CP437 bytes from 128 up may be negative as char and would then
    // count as blanks.
    const bool writable = !passage.key.empty() && std::none_of(passage.key.begin(), passage.key.end(), [](char c) {
      return static_cast<unsigned char>(c) <= ' ';
    });
    if (!writable) {
      throw InputError((dir / (base_name + ".INX")).string() + ": key \"" +
                                base::cp437_to_utf8(passage.key) + "\" cannot be written as a passage header");
    }
    passage.lines = passage_lines(base, {entry.first_record, entry.last_record}, dictionary);
  }
  return format_source(passages);
}

}  // namespace affinity::textbase
