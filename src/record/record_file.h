#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "affinity/record.h"
#include "base/file_bytes.h"
#include "record/json_document.h"

// The hand-off record as a JSON file (UTF-8): reading, and writing it back.
namespace affinity::record {

// The members of the record (its fields, in their order).
constexpr std::size_t kRecordMembers = 22;
// member_at of a member the text lacks.
constexpr std::size_t kNotInText = static_cast<std::size_t>(-1);

// A record read from JSON text, with the text, to write it back in its own
// layout: where the text's members stand and which of them the record's are.
struct LoadedRecord {
  HandOffRecord record;
  HandOffRecord as_read;             // the record as the text gave it
  std::string text;                  // the text read; empty for a record made in code
  bool from_text = false;            // read from a text (parse_record, read_record_file)
  ObjectText object;                 // where the text's members stand
  // For each member of the record (in the order of its fields), which of
  // object.members gives its value: the last with its name, or kNotInText.
  std::array<std::size_t, kRecordMembers> member_at{};
  bool dictionary_in_record = false; // word_dictionary was a member of the file
  base::FileIdentity read_from;      // the file as it was read (read_record_file)
  // The file, locked, while a report holds it (shared by copies).
  std::shared_ptr<const base::ReadOnlyFile> lock;
};

// Parses a record. `file_label` names the file in error messages. Throws
// InputError naming the file and the member path, for example
// "record.json: number_table[1][0][4]: expected 4 strings".
LoadedRecord parse_record(std::string_view json_text, std::string_view file_label);

// The largest record file read: the record itself needs some kilobytes.
constexpr std::size_t kMaxRecordBytes = 16 << 20;

// How a record file is read: to look at it, or for a report, which holds an
// advisory lock (flock) on it until the LoadedRecord goes. The lock goes with
// the process too, so no lock is ever left behind.
enum class RecordUse { kLook, kReport };

// Reads and parses a record file, which must be a regular file (links
// followed) of at most kMaxRecordBytes. Throws InputError naming the file,
// "PATH is in use by another report" when another report holds it.
LoadedRecord read_record_file(const std::filesystem::path& path, RecordUse use = RecordUse::kLook);

// Whether writing to `target` writes to the file read from `read_path`: the
// same path once links are followed, or the same device and inode.
bool same_place(const std::filesystem::path& target, const std::filesystem::path& read_path,
                const base::FileIdentity& read_from);

// The handed-back record as JSON text: the document as read with the module's
// values of the record's members in place, unknown members unchanged and in
// place; members the file left out follow only when their value is not empty.
// A dictionary that did not come from the file is not written. The text is
// read back first: one that would not read as `record` throws RunError.
std::string render_record(const LoadedRecord& loaded, const HandOffRecord& record);

// Replaces the record file at `path` (base::replace_file): through its chain
// of links to the file at its end, every link kept a link, with the old
// file's owner, group, mode and extended attributes (its access control
// list among them). With `unchanged_since`, only while the file is still the
// one read. Throws RunError; the old file is then left as it was.
void write_record_file(const std::filesystem::path& path, std::string_view content,
                       const base::FileIdentity* unchanged_since = nullptr);

// Refuses, before anything is shown, a `path` that write_record_file could
// not replace as it is (base::check_replace_target). Throws InputError.
void check_record_target(const std::filesystem::path& path);

}  // namespace affinity::record
