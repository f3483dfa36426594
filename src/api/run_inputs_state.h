#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "affinity/run_inputs.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

// A text base folder as read and checked: its dictionary, the bytes of its
// bases, and the files read.
struct FolderRead {
  std::filesystem::path dir;
  textbase::Dictionary dictionary;
  textbase::TextBaseFiles base_files;
  std::vector<FileRead> files_read;
};

struct TextBaseFolder::Held : FolderRead {};  // WORDS.TXT its dictionary, and first of its files

struct RunInputs::State {
  const RecordDocument* document = nullptr;
  Use use = Use::kReport;
  std::string today;
  int page_length = 0;
  int top_margin = 0;
  // What the inputs read themselves: the folder, when they read it, and the
  // record's own dictionary; with a shared folder and the record's own
  // dictionary, the folder's files without WORDS.TXT.
  FolderRead own;
  std::shared_ptr<const TextBaseFolder> shared;
  // What the run takes: the own, or the shared folder's (never written, by
  // any run); no bases for an explanation without a text base.
  const textbase::TextBaseFiles* base_files = nullptr;
  // The dictionary checked, and the one the run decodes with.
  const textbase::Dictionary* dictionary = nullptr;
  const std::vector<FileRead>* files_read = nullptr;
  const std::filesystem::path* dir = nullptr;
};

}  // namespace affinity
