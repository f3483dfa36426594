#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "affinity/record.h"

// Why each person got each chapter letter, and which passages each chapter
// looks up: the values the letter rules read, every rule that held (the last
// decides), the exchanges and rewrites of the pair keys, and the lookups, as
// the report itself does them (docs/explain.md).
namespace affinity {

// With ages as of `today` (MM-DD-YYYY); `record` is not changed. With
// `textbase_dir`, each lookup says whether the folder's base holds the key and
// how many lines its passage has; without it no file is read. A record without
// a word dictionary takes the folder's WORDS.TXT. Throws InputError.
// A folder the report would refuse (a damaged base) is refused the same way.

// As text for people: lines of at most 80 columns, UTF-8, each ended by a line feed.
std::string explanation_text(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir = std::nullopt);

// As one JSON object (UTF-8 text without line ends), with the members of
// docs/explain.md.
std::string explanation_json(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir = std::nullopt);

}  // namespace affinity
