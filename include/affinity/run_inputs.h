#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/errors.h"
#include "affinity/record.h"

// What a run takes in besides its console and printer: the record, the date
// ages are counted to, and the text base with the dictionary the passages are
// decoded with. Read and checked once, before anything is shown, and then
// taken by the report and the explanation alike.
namespace affinity {

// The date a run counts ages to, MM-DD-YYYY: `given`, checked, else the
// system clock's local date today. Throws InputError
// "NAME: expected a date MM-DD-YYYY, got \"...\"", NAME being `name`.
std::string run_date(const std::optional<std::string>& given, std::string_view name = "today");

// The folder the running program is in; "." when the system does not say.
std::filesystem::path program_dir();

// The text base installed with the module: share/affinity/textbase of the
// folder above the running program's (<prefix>/bin), so that a moved install
// finds its own, else the one under the prefix the module was built for.
// Nothing when neither is there.
std::optional<std::filesystem::path> installed_textbase_dir();

// share/affinity/textbase of the folder above program_dir(): where the
// install's text base lies for the running program, there or not.
std::filesystem::path program_textbase_dir();

// A text base folder read and checked once, for many reports: WORDS.TXT and
// the report's seven bases, checked with WORDS.TXT as a report checks the
// folder it reads itself. Immutable once loaded, so any number of reports on
// any threads may share it (ReportOptions::textbase): each report holds the
// shared_ptr, so the folder lives as long as the last report made with it.
// A report on it reads no file of the folder and takes the bytes as they were
// read at the load: a file changed on disk after the load is not seen until
// the caller loads the folder again.
class TextBaseFolder {
 public:
  // Reads and checks `dir` (empty: installed_textbase_dir()) with its
  // WORDS.TXT. Throws the InputError a report reading the folder with
  // WORDS.TXT would throw, such as "text base DIR: DIR/2P1.NTX: missing"; the
  // folder needs a sound WORDS.TXT even when the records to come bring
  // dictionaries of their own.
  static std::shared_ptr<const TextBaseFolder> load(const std::filesystem::path& dir = {});
  ~TextBaseFolder();
  TextBaseFolder(const TextBaseFolder&) = delete;
  TextBaseFolder& operator=(const TextBaseFolder&) = delete;

  // The folder read.
  const std::filesystem::path& dir() const;
  // Its files as read at the load: WORDS.TXT, then each base's .INX and .NTX.
  const std::vector<FileRead>& files_read() const;

  struct Held;

 private:
  explicit TextBaseFolder(std::unique_ptr<const Held> held);
  friend class RunInputs;
  std::unique_ptr<const Held> held_;
};

// The inputs of one run, checked in this order: for a report the record's
// output device, page length and top margin (check_report_record); the date;
// the text base, with the dictionary the run decodes with. That dictionary is
// the record's own when its document held a word_dictionary member (an empty
// one too: then the text base must use no word), else the folder's WORDS.TXT,
// which the record does not take. The run reads the very bytes that were
// checked: a base replaced while it runs changes nothing. Throws InputError.
class RunInputs {
 public:
  enum class Use {
    kReport,       // the record is checked for a report, and a text base is required
    kExplanation,  // a text base only when one is given: without it no file is read
  };
  struct Given {
    std::optional<std::string> today;      // MM-DD-YYYY; nothing: the system clock's
    std::string today_name = "today";      // how a fault of `today` names it, such as "--today"
    std::filesystem::path textbase_dir;    // the folder with the seven bases and WORDS.TXT
    // A folder loaded and checked before, taken as it is instead of
    // textbase_dir; only a record's own dictionary is checked against its
    // bytes, in memory.
    std::shared_ptr<const TextBaseFolder> textbase;
    // A report's folder when neither is given, asked only once the record and
    // the date are checked; nothing: installed_textbase_dir(), else the
    // InputError "no text base: ...".
    std::function<std::filesystem::path()> default_textbase_dir;
  };

  // The document must outlive the inputs, and the run made with them.
  RunInputs(const RecordDocument& document, Use use, Given given);
  ~RunInputs();
  RunInputs(RunInputs&&) noexcept;
  RunInputs& operator=(RunInputs&&) noexcept;

  const RecordDocument& document() const;
  Use use() const;
  // The date ages are counted to, MM-DD-YYYY.
  const std::string& today() const;
  // The text base folder read or taken; empty for an explanation without one.
  const std::filesystem::path& textbase_dir() const;
  // The text base's files the check read, as they were read: WORDS.TXT
  // (unless the record has its own dictionary) and each base's .INX and
  // .NTX, by their paths in the folder; with Given::textbase, the same of its
  // files as read at its load.
  const std::vector<FileRead>& files_read() const;
  // The record's page length and top margin in lines, as checked.
  int page_length() const;
  int top_margin() const;

  struct State;
  const State& state() const;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace affinity
