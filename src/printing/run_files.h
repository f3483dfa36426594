#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "affinity/record.h"

// The files one report run reads and writes, as the command line names them.
namespace affinity::printing {

struct RunFiles {
  std::string record;                         // RECORD
  std::optional<std::string> out;             // --out; "-": standard output
  std::optional<std::string> printer;         // --printer when it names a file; "-": standard output
  std::optional<std::string> screen_log;      // --screen-log
  std::filesystem::path textbase_dir;         // the run's text base; empty: the one installed with the module
  // The inputs as the run read them (the record's RecordDocument::file_read,
  // the Report's files_read): each stands for what its path leads to, which
  // is then not looked up again.
  std::vector<FileRead> read;
  std::vector<std::string> brand_files;  // --brand's file and its logo
};

// Refuses, before anything is shown, an output that would write over an
// input of the run or over another output: --out, --printer and
// --screen-log are compared with the record (--out may be the record: it
// goes there anyway), with every file of the text base (each base's .INX and
// .NTX, WORDS.TXT), with the brand's files and with each other, as the files they reach (device and
// inode, links followed; by the path they lead to when not there yet), an
// input read by the run as the file it read.
// Devices such as /dev/null take any number of writers. Throws
// affinity::InputError: "--printer tb/2P1.NTX: is the text base file
// tb/2P1.NTX", "--screen-log r.json: is the record r.json", "--screen-log
// p.out: is the same file as --printer p.out".
void check_outputs_apart(const RunFiles& files);

}  // namespace affinity::printing
