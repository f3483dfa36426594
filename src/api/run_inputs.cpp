#include "affinity/run_inputs.h"

#include <optional>
#include <string_view>
#include <utility>

#include "affinity/profile.h"
#include "api/run_inputs_state.h"
#include "base/number_text.h"
#include "base/program_path.h"
#include "chapters/chapters.h"
#include "control/driver.h"
#include "textbase/check.h"

namespace affinity {
namespace {

// The folder `given`; when it is empty `otherwise()`, else the installed one.
std::filesystem::path textbase_dir_or_default(const std::filesystem::path& given,
                                              const std::function<std::filesystem::path()>& otherwise) {
  if (!given.empty()) return given;
  if (otherwise) return otherwise();
  const std::optional<std::filesystem::path> installed = installed_textbase_dir();
  if (!installed) {
    // Where installed_textbase_dir() looked, and the one line that names the
    // text base of the install a caller was built against.
    std::string looked;
    std::error_code error;
    base::running_program(error);
    if (!error && program_textbase_dir() != std::filesystem::path(AFFINITY_INSTALLED_TEXTBASE))
      looked = program_textbase_dir().string() + " (beside the running program) nor in ";
    throw InputError("no text base: none given, and none in " + looked + AFFINITY_INSTALLED_TEXTBASE +
                     " (the prefix the module was built for); name the one installed with it: "
                     "ReportOptions::textbase_dir = AFFINITY_TEXTBASE_DIR (docs/api.md)");
  }
  return *installed;
}

// Checks the report's bases of `dir` with `dictionary`, named `dictionary_name`
// in the faults (WORDS.TXT's path, or the record's word_dictionary):
// `check(dictionary, name)` gives the faults, of the folder's files or of
// those held, and keeps the bases' bytes in `files` when `name` is given.
// Throws the first as an InputError; with the record's own dictionary
// `own_label` (the record's label), where the bases are sound with a full
// dictionary the fault is the record's word_dictionary: too short for the
// codes they use, or another than the one they were coded against.
void check_bases(const std::filesystem::path& dir, const textbase::Dictionary& dictionary,
                 const std::string& dictionary_name, const std::string* own_label, const textbase::TextBaseFiles& files,
                 const std::function<std::vector<std::string>(const textbase::Dictionary*, std::string_view)>& check) {
  const std::vector<std::string> faults = check(&dictionary, dictionary_name);
  if (faults.empty()) return;
  if (own_label) {
    const textbase::Dictionary full(kDictionarySize);
    if (check(&full, {}).empty()) {
      const std::string member = *own_label + ": word_dictionary: ";
      // Without a name the check holds no base to its mark: its faults are
      // codes past the dictionary's last entry.
      const std::vector<std::string> codes = check(&dictionary, {});
      if (!codes.empty()) {
        throw InputError(member + std::to_string(dictionary.size()) + " entries, fewer than the text base " +
                         dir.string() + " uses: " + codes.front());
      }
      const std::optional<std::string> stem =
          textbase::marked_with_another(chapters::report_bases(), files, dictionary);
      if (stem) {
        throw InputError(member + "not the word dictionary the text base " + dir.string() + " was coded against (" +
                         (dir / (*stem + ".INX")).string() + " is marked with another): its passages would read as "
                         "other words");
      }
    }
  }
  throw InputError("text base " + dir.string() + ": " + faults.front());
}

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
              read.base_files, [&](const textbase::Dictionary* dictionary, std::string_view name) {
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

std::string run_date(const std::optional<std::string>& given, std::string_view name) {
  if (!given) return today_date();
  if (!is_date(*given)) throw InputError(std::string(name) + ": expected a date MM-DD-YYYY, got \"" + *given + "\"");
  return *given;
}

std::filesystem::path program_dir() {
  std::error_code error;
  const std::filesystem::path program = base::running_program(error);
  return error ? std::filesystem::path(".") : program.parent_path();
}

std::filesystem::path program_textbase_dir() {
  return (program_dir().parent_path() / AFFINITY_RELATIVE_TEXTBASE).lexically_normal();
}

std::optional<std::filesystem::path> installed_textbase_dir() {
  // Beside the program: <prefix>/bin/PROGRAM finds <prefix>/share/affinity/textbase,
  // wherever the install was put or moved to; then the prefix the module was
  // built for, where a calling program built against the install finds it.
  std::error_code error;
  base::running_program(error);
  if (!error) {
    const std::filesystem::path beside = program_textbase_dir();
    if (std::filesystem::is_directory(beside, error)) return beside;
  }
  const std::filesystem::path installed = AFFINITY_INSTALLED_TEXTBASE;
  if (std::filesystem::is_directory(installed, error)) return installed;
  return std::nullopt;
}

TextBaseFolder::TextBaseFolder(std::unique_ptr<const Held> held) : held_(std::move(held)) {}

TextBaseFolder::~TextBaseFolder() = default;

std::shared_ptr<const TextBaseFolder> TextBaseFolder::load(const std::filesystem::path& dir_given) {
  auto held = std::make_unique<Held>();
  held->dir = textbase_dir_or_default(dir_given, nullptr);
  read_folder(*held, nullptr);
  return std::shared_ptr<const TextBaseFolder>(new TextBaseFolder(std::move(held)));
}

const std::filesystem::path& TextBaseFolder::dir() const { return held_->dir; }

const std::vector<FileRead>& TextBaseFolder::files_read() const { return held_->files_read; }

RunInputs::RunInputs(const RecordDocument& document, Use use, Given given) : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.document = &document;
  state.use = use;
  const HandOffRecord& record = document.record();
  // Everything that can be wrong with the input is found before anything is shown.
  if (use == Use::kReport) control::check_report_settings(record, document.label());
  state.page_length = base::number_value(record.page_length);
  state.top_margin = base::number_value(record.top_margin);
  state.today = run_date(given.today, given.today_name);
  const bool own_dictionary = document.dictionary_in_document();
  // The record reader takes no longer one; one made longer since is refused
  // in its words, so that the record handed back reads again.
  if (own_dictionary && record.word_dictionary.size() > static_cast<std::size_t>(kDictionarySize)) {
    throw InputError(document.label() + ": word_dictionary: expected an array of at most " +
                     std::to_string(kDictionarySize) + " strings");
  }
  state.own.dictionary = textbase::Dictionary(record.word_dictionary);
  state.dictionary = &state.own.dictionary;
  state.files_read = &state.own.files_read;
  state.dir = &state.own.dir;

  if (given.textbase) {
    // Checked at its load: only a dictionary of the record's own is checked
    // here, against the bytes the folder holds.
    state.shared = std::move(given.textbase);
    const TextBaseFolder::Held& folder = *state.shared->held_;
    state.dir = &folder.dir;
    state.base_files = &folder.base_files;
    state.files_read = &folder.files_read;
    state.dictionary = &folder.dictionary;
    if (own_dictionary) {
      state.dictionary = &state.own.dictionary;
      check_bases(folder.dir, state.own.dictionary, document.label() + ": word_dictionary", &document.label(),
                  folder.base_files, [&](const textbase::Dictionary* dictionary, std::string_view name) {
                    return textbase::check_held(folder.dir, chapters::report_bases(), folder.base_files, dictionary,
                                                name);
                  });
      // The run does not take WORDS.TXT.
      state.own.files_read.assign(folder.files_read.begin() + 1, folder.files_read.end());
      state.files_read = &state.own.files_read;
    }
    return;
  }

  // Without a folder an explanation reads nothing: no lookup finds a passage.
  if (use == Use::kExplanation && given.textbase_dir.empty()) return;
  state.own.dir = textbase_dir_or_default(given.textbase_dir, given.default_textbase_dir);
  read_folder(state.own, own_dictionary ? &document.label() : nullptr);
  state.base_files = &state.own.base_files;
}

RunInputs::~RunInputs() = default;
RunInputs::RunInputs(RunInputs&&) noexcept = default;
RunInputs& RunInputs::operator=(RunInputs&&) noexcept = default;

const RecordDocument& RunInputs::document() const { return *state_->document; }
RunInputs::Use RunInputs::use() const { return state_->use; }
const std::string& RunInputs::today() const { return state_->today; }
const std::filesystem::path& RunInputs::textbase_dir() const { return *state_->dir; }
const std::vector<FileRead>& RunInputs::files_read() const { return *state_->files_read; }
int RunInputs::page_length() const { return state_->page_length; }
int RunInputs::top_margin() const { return state_->top_margin; }
const RunInputs::State& RunInputs::state() const { return *state_; }

}  // namespace affinity
