#include "affinity/report.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "affinity/profile.h"
#include "base/cp437.h"
#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "control/driver.h"
#include "report/run.h"
#include "console/console.h"
#include "console/end_signals.h"
#include "console/frame.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {
namespace {

// Gives the console back on the ways out that are failures already; the run
// that ends well gives it back itself, and a failure there is the run's.
class GiveBackOnFailure {
 public:
  GiveBackOnFailure(ConsoleBackend& backend, const console::Console& console) : backend_(backend), console_(console) {}
  ~GiveBackOnFailure() {
    if (!armed_) return;
    try {
      backend_.give_back(console_.model());
    } catch (...) {
      // The run has failed already; that failure is the one reported.
    }
  }
  // The run gives the console back itself.
  void give_back() {
    armed_ = false;
    backend_.give_back(console_.model());
  }
  GiveBackOnFailure(const GiveBackOnFailure&) = delete;
  GiveBackOnFailure& operator=(const GiveBackOnFailure&) = delete;

 private:
  ConsoleBackend& backend_;
  const console::Console& console_;
  bool armed_ = true;
};

// The missing passages among the run's key steps, in the order of the lookups.
void report_missing_passages(const std::vector<report::KeyStep>& key_steps,
                             const std::function<void(const MissingPassage&)>& on_missing_passage) {
  for (const report::KeyStep& step : key_steps) {
    const auto* lookup = std::get_if<report::KeyLookup>(&step);
    if (!lookup || lookup->found) continue;
    on_missing_passage({lookup->text_base_name, base::cp437_to_utf8(lookup->key), lookup->key.size() > 6});
  }
}

// The folder `given`, or the installed one when it is empty.
std::filesystem::path textbase_dir_or_installed(const std::filesystem::path& given) {
  if (!given.empty()) return given;
  const std::optional<std::filesystem::path> installed = installed_textbase_dir();
  if (!installed) {
    throw InputError(std::string("no text base: none given, and none installed in ") + AFFINITY_INSTALLED_TEXTBASE +
                     " or beside the program");
  }
  return *installed;
}

// Checks the report's bases of `dir` with `dictionary`, named `dictionary_name`
// in the faults (WORDS.TXT's path, or the record's word_dictionary):
// `check(dictionary, name)` gives the faults, of the folder's files or of
// those held. Throws the first as an InputError; with the record's own
// dictionary `own_label` (the record's label), a base that is sound with a
// full dictionary only lacks entries of the record's own, and the fault is
// the record's word_dictionary.
void check_bases(const std::filesystem::path& dir, const textbase::Dictionary& dictionary,
                 const std::string& dictionary_name, const std::string* own_label,
                 const std::function<std::vector<std::string>(const textbase::Dictionary*, std::string_view)>& check) {
  const std::vector<std::string> faults = check(&dictionary, dictionary_name);
  if (faults.empty()) return;
  if (own_label) {
    const textbase::Dictionary full(kDictionarySize);
    if (check(&full, {}).empty()) {
      throw InputError(*own_label + ": word_dictionary: " + std::to_string(dictionary.size()) +
                       " entries, fewer than the text base " + dir.string() + " uses: " + faults.front());
    }
  }
  throw InputError("text base " + dir.string() + ": " + faults.front());
}

// A text base folder as read and checked: its dictionary, the bytes of its
// bases, and the files read.
struct FolderRead {
  std::filesystem::path dir;
  textbase::Dictionary dictionary;
  textbase::TextBaseFiles base_files;
  std::vector<FileRead> files_read;
};

// Reads and checks the report's bases of `read.dir`, keeping their bytes and
// the files read. The dictionary is WORDS.TXT, which `read.dictionary` takes;
// or, with `own_label` (the record's label), the record's own, which
// `read.dictionary` already holds, and WORDS.TXT is not read.
void read_folder(FolderRead& read, const std::string* own_label) {
  const std::filesystem::path& dir = read.dir;
  const std::filesystem::path words = dir / textbase::kDictionaryFileName;
  base::FileIdentity words_read_as;
  if (!own_label) read.dictionary = textbase::load_dictionary(words, &words_read_as);
  check_bases(dir, read.dictionary, own_label ? *own_label + ": word_dictionary" : words.string(), own_label,
              [&](const textbase::Dictionary* dictionary, std::string_view name) {
                // The full dictionary's check reads the folder again, and keeps nothing.
                return textbase::check_folder(dir, chapters::report_bases(), dictionary,
                                              name.empty() ? nullptr : &read.base_files, name);
              });
  auto add_read = [&](std::filesystem::path path, const base::FileIdentity& as) {
    read.files_read.push_back(FileRead{std::move(path), as.device, as.inode});
  };
  if (!own_label) add_read(words, words_read_as);
  for (const auto& [stem, files] : read.base_files) {
    add_read(dir / (stem + ".INX"), files.index_read_as);
    add_read(dir / (stem + ".NTX"), files.text_read_as);
  }
}

}  // namespace

struct TextBaseFolder::Held : FolderRead {};  // WORDS.TXT its dictionary, and first of its files

TextBaseFolder::TextBaseFolder(std::unique_ptr<const Held> held) : held_(std::move(held)) {}

TextBaseFolder::~TextBaseFolder() = default;

std::shared_ptr<const TextBaseFolder> TextBaseFolder::load(const std::filesystem::path& dir_given) {
  auto held = std::make_unique<Held>();
  held->dir = textbase_dir_or_installed(dir_given);
  read_folder(*held, nullptr);
  return std::shared_ptr<const TextBaseFolder>(new TextBaseFolder(std::move(held)));
}

const std::filesystem::path& TextBaseFolder::dir() const { return held_->dir; }

const std::vector<FileRead>& TextBaseFolder::files_read() const { return held_->files_read; }

struct Report::State {
  RecordDocument& document;
  ReportOptions options;
  std::string today;
  // What the report read itself: the folder, when it reads it, and the
  // record's own dictionary; with a shared folder and the record's own
  // dictionary, the folder's files without WORDS.TXT.
  FolderRead own;
  // What the run takes: the report's own, or the shared folder's (never
  // written, by any run).
  const textbase::TextBaseFiles* base_files = nullptr;
  // The dictionary checked, and the one the run decodes with.
  const textbase::Dictionary* dictionary = nullptr;
  const std::vector<FileRead>* files_read = nullptr;
  bool ran = false;
};

Report::Report(RecordDocument& document, ReportOptions options)
    : state_(std::make_unique<State>(
          State{document, std::move(options), {}, {}, nullptr, nullptr, nullptr, false})) {
  State& state = *state_;
  const ReportOptions& given = state.options;
  // Everything that can be wrong with the input is found before anything is shown.
  control::check_report_settings(document.record(), document.label());
  state.today = given.today ? *given.today : today_date();
  if (!is_date(state.today)) throw InputError("today: expected a date MM-DD-YYYY, got \"" + state.today + "\"");
  HandOffRecord& record = document.record();
  const bool own_dictionary = document.dictionary_in_document();
  if (own_dictionary) state.own.dictionary = textbase::Dictionary(record.word_dictionary);

  if (given.textbase) {
    // Checked at its load: only a dictionary of the record's own is checked
    // here, against the bytes the folder holds.
    const TextBaseFolder::Held& folder = *given.textbase->held_;
    state.base_files = &folder.base_files;
    state.files_read = &folder.files_read;
    state.dictionary = &folder.dictionary;
    if (own_dictionary) {
      state.dictionary = &state.own.dictionary;
      check_bases(folder.dir, state.own.dictionary, document.label() + ": word_dictionary", &document.label(),
                  [&](const textbase::Dictionary* dictionary, std::string_view name) {
                    return textbase::check_held(folder.dir, chapters::report_bases(), folder.base_files, dictionary,
                                                name);
                  });
      // The report did not take WORDS.TXT.
      state.own.files_read.assign(folder.files_read.begin() + 1, folder.files_read.end());
      state.files_read = &state.own.files_read;
    }
    return;
  }

  // The run reads the very bytes that were checked: a base replaced while the
  // report runs changes nothing on the screen.
  state.own.dir = textbase_dir_or_installed(given.textbase_dir);
  read_folder(state.own, own_dictionary ? &document.label() : nullptr);
  state.base_files = &state.own.base_files;
  state.dictionary = &state.own.dictionary;
  state.files_read = &state.own.files_read;
}

Report::~Report() = default;

const std::string& Report::today() const { return state_->today; }

const std::vector<FileRead>& Report::files_read() const { return *state_->files_read; }



void Report::run() {
  if (state_->ran) throw std::logic_error("Report::run: the report has run already");
  state_->ran = true;
  const ReportOptions& options = state_->options;
  HandOffRecord& record = state_->document.record();

  // From here on a printer or screen log that waits for its reader, and
  // everything after, ends at SIGINT, SIGTERM or SIGHUP: Interrupted. A
  // caller with a console of its own keeps its own handlers unless it asks.
  std::optional<console::EndSignalGuard> end_signals;
  if (!options.console || options.end_signals == EndSignals::kAlways) {
    end_signals.emplace();
  } else {
    console::forget_end_signal();  // one that cut an earlier run short is not this run's
  }
  Printer* printer = record.output_device == "P" ? options.printer : nullptr;
  if (record.output_device == "P" && !printer) throw InputError("output_device is \"P\": no printer given");

  // The console is acquired after every check, and given back before anything
  // is handed back and before any error reaches the caller.
  std::optional<TerminalConsole> own_terminal;
  ConsoleBackend& backend = options.console ? *options.console : own_terminal.emplace(record.text_colour);
  backend.acquire();
  console::Console console(backend);
  GiveBackOnFailure give_back(backend, console);
  // The printer opens once the console is acquired (a file is emptied then),
  // and may wait for its reader.
  if (printer) printer->begin_pages();

  bool script_ran_out = false;
  std::vector<report::KeyStep> key_steps;
  {
    textbase::TextBase text_base(*state_->base_files);
    report::ReportRun run(record, console, text_base, *state_->dictionary, printer);
    if (options.on_missing_passage) run.key_steps = &key_steps;
    // The calling program leaves its frame with the cursor hidden; the module
    // places it nowhere on the screen.
    if (options.draw_frame) {
      console::draw_frame(console, record.frame_colour, record.text_colour);
      console.hide_cursor();
    }
    try {
      control::run_report(run, state_->today);
      console.present();
    } catch (const KeyScriptExhausted&) {
      script_ran_out = true;
    }
  }
  give_back.give_back();
  if (script_ran_out) throw KeyScriptExhausted("the key script ran out while the report waited for a key");
  if (options.on_missing_passage) report_missing_passages(key_steps, options.on_missing_passage);
  // A signal noted at the very end still ends the run without a hand-back.
  console::stop_on_end_signal();
  if (printer) {
    printer->end_pages();
    console::stop_on_end_signal();
  }
}

void check_report_record(const RecordDocument& document) {
  control::check_report_settings(document.record(), document.label());
}

void run_report(RecordDocument& document, const ReportOptions& options) { Report(document, options).run(); }

std::optional<std::filesystem::path> installed_textbase_dir() {
  // Beside the program: <prefix>/bin/PROGRAM finds <prefix>/share/affinity/textbase,
  // wherever the install was put or moved to; then the prefix the module was
  // built for, where a calling program built against the install finds it.
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = program.parent_path().parent_path() / AFFINITY_RELATIVE_TEXTBASE;
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
  const std::filesystem::path installed = AFFINITY_INSTALLED_TEXTBASE;
  if (std::filesystem::is_directory(installed, error)) return installed;
  return std::nullopt;
}

}  // namespace affinity
