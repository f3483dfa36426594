/*
 * Holds a hand-off record with the text and file it came from, so that it can be changed in memory
 * and written back with little disturbed. Reading fills a private state; callers edit the record
 * in it, and rendering compares that with the values first read. Writing renders first, then
 * replaces the target file.
 */
#include <utility>

#include "affinity/record.h"
#include "base/cp437.h"
#include "record/record_file.h"

namespace affinity {

std::string cp437_to_utf8(std::string_view text) { return base::cp437_to_utf8(text); }

struct RecordDocument::Loaded {
  record::LoadedRecord loaded;
  std::string label;
};

RecordDocument::RecordDocument(HandOffRecord record) : loaded_(std::make_unique<Loaded>()) {
  loaded_->loaded.record = std::move(record);
  loaded_->label = "record";
}

RecordDocument::RecordDocument(std::unique_ptr<Loaded> loaded) : loaded_(std::move(loaded)) {}

RecordDocument RecordDocument::read_file(const std::filesystem::path& path) {
  return RecordDocument(std::make_unique<Loaded>(Loaded{record::read_record_file(path), path.string()}));
}

// Takes an exclusive lock without waiting, so a file another report holds throws InputError. The
// lock stays in the loaded state, and copies share it until the last is gone.
RecordDocument RecordDocument::read_file_for_report(const std::filesystem::path& path) {
  return RecordDocument(
      std::make_unique<Loaded>(Loaded{record::read_record_file(path, record::RecordUse::kReport), path.string()}));
}

RecordDocument RecordDocument::parse(std::string_view json_text, std::string_view label) {
  return RecordDocument(
      std::make_unique<Loaded>(Loaded{record::parse_record(json_text, label), std::string(label)}));
}

HandOffRecord& RecordDocument::record() { return loaded_->loaded.record; }
const HandOffRecord& RecordDocument::record() const { return loaded_->loaded.record; }
const std::string& RecordDocument::label() const { return loaded_->label; }
bool RecordDocument::dictionary_in_document() const { return loaded_->loaded.dictionary_in_record; }

std::optional<FileRead> RecordDocument::file_read() const {
  const base::FileIdentity& read_from = loaded_->loaded.read_from;
  // Inode 0 marks a record that came from no file.
  if (read_from.inode == 0) return std::nullopt;
  return FileRead{loaded_->label, read_from.device, read_from.inode};
}

// An unedited record that was parsed gives back its text byte for byte.
std::string RecordDocument::to_json() const { return record::render_record(loaded_->loaded, loaded_->loaded.record); }

void RecordDocument::write_file(const std::filesystem::path& path) const {
  const record::LoadedRecord& loaded = loaded_->loaded;
  const bool read_from_file = loaded.read_from.inode != 0;
  // The label serves as the path read, so a relative one is resolved against the directory current
  // now.
  const bool to_where_it_was_read =
      read_from_file && record::same_place(path, std::filesystem::path(loaded_->label), loaded.read_from);
  record::write_record_file(path, to_json(), to_where_it_was_read ? &loaded.read_from : nullptr);
}

void RecordDocument::check_write_target(const std::filesystem::path& path) { record::check_record_target(path); }

// Defaulted here, where Loaded is complete, as unique_ptr needs to delete it.
RecordDocument::~RecordDocument() = default;
RecordDocument::RecordDocument(RecordDocument&&) noexcept = default;
RecordDocument& RecordDocument::operator=(RecordDocument&&) noexcept = default;
RecordDocument::RecordDocument(const RecordDocument& other) : loaded_(std::make_unique<Loaded>(*other.loaded_)) {}
RecordDocument& RecordDocument::operator=(const RecordDocument& other) {
  // The copy is made before the old state goes, so a throw leaves this document as it was.
  if (this != &other) loaded_ = std::make_unique<Loaded>(*other.loaded_);
  return *this;
}

}  // namespace affinity
