#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "control/record.h"

// The hand-off record as a JSON file (UTF-8): reading, and writing it back.
namespace control {

// A record read from a file, with what is needed to write it back in the same
// shape: the document as read (unknown members, member order) and which of the
// record's members it held.
struct LoadedRecord {
  HandOffRecord record;
  HandOffRecord as_read;             // the record as the file gave it
  nlohmann::ordered_json document;   // the file's object, as read
  bool dictionary_in_record = false; // word_dictionary was a member of the file
};

// Parses a record. `file_label` names the file in error messages. Throws
// InputError naming the file and the member path, for example
// "record.json: number_table[1][0][4]: expected 4 strings".
LoadedRecord parse_record(std::string_view json_text, std::string_view file_label);

// The largest record file read: the record itself needs some kilobytes.
constexpr std::size_t kMaxRecordBytes = 16 << 20;

// Reads and parses a record file, which must be a regular file (links
// followed) of at most kMaxRecordBytes. Throws InputError naming the file.
LoadedRecord read_record_file(const std::filesystem::path& path);

// The handed-back record as JSON text: the document as read with the module's
// values of the record's members in place, unknown members unchanged and in
// place; members the file left out follow only when their value is not empty.
// A dictionary that did not come from the file is not written.
std::string render_record(const LoadedRecord& loaded, const HandOffRecord& record);

// Replaces the file atomically: a temporary file in the same folder, flushed to
// disk, then renamed over `path`. Throws RunError when that fails; the old file
// is then left as it was.
// A `path` that is not a regular file (a device such as /dev/null, a pipe) is
// written to directly instead, and stays what it is.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace control
