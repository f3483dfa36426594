#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The commands of the affinity program, each on the module's public API
// (include/affinity). Each returns the exit status; bad input is thrown as
// affinity::InputError (status 2), other failures as affinity::RunError
// (status 1), and main prints the one line.
namespace affinity::cli {

struct ReportOptions {
  std::string record_path;
  std::string textbase_dir;                 // empty: the sample text base built with the program
  std::optional<std::string> out_path;      // "-" for standard output
  std::optional<std::string> printer_path;
  std::string printer_line_end = "crlf";    // "crlf" or "lf"
  std::optional<std::string> printer_format;  // "raw" or "pdf"; none: by the target
  std::optional<std::string> paper;          // sheet size of PDF pages
  std::optional<std::string> keys_script;   // headless run
  std::optional<std::string> screen_log_path;
  bool screen_log_attributes = false;
  std::optional<std::string> today;         // MM-DD-YYYY
  bool warn_missing = false;                // list the passages not found on standard error
};

int report_command(const ReportOptions& options);
int profile_command(const std::string& record_path, const std::optional<std::string>& today);
int textbase_build_command(const std::string& source_dir, const std::string& out_dir);
int textbase_dump_command(const std::string& dir, const std::string& base);
int textbase_check_command(const std::string& dir, bool strict = false);
// Every key the report can look up in each base (or in BASE), one line each:
// "KEY<tab>when it is asked for".
int textbase_keys_command(const std::optional<std::string>& base);

struct ExplainOptions {
  std::string record_path;
  std::optional<std::string> textbase_dir;  // none: no lookups are checked
  std::optional<std::string> today;         // MM-DD-YYYY
  bool json = false;
};
int explain_command(const ExplainOptions& options);

// Indented JSON with every array of plain values on one line, so that a
// person's thirteen scores or nine marks read as one row.
std::string readable_json(const nlohmann::ordered_json& value);

// Writes all of `text` to standard output (throws affinity::RunError
// "standard output: cannot be written").
void write_standard_output(const std::string& text);

}  // namespace affinity::cli
