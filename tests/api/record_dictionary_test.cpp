// A record that brings its own word dictionary, against a text base marked
// with the dictionary it was coded against and one without the mark: through
// the program, through the module reading the folder, and through a folder
// loaded once (TextBaseFolder).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "affinity/affinity.h"
#include "support/program.h"

namespace affinity {
namespace {

using testing_support::read_file;
using testing_support::sample_textbase;
using testing_support::TempDir;
using testing_support::write_file;
using Json = nlohmann::ordered_json;

using testing_support::kToday;

// The sample text base with the mark taken out of every index, as a base
// built before the mark was written has it.
void unmark(const std::filesystem::path& textbase) {
  for (const auto& entry : std::filesystem::directory_iterator(textbase)) {
    if (entry.path().extension() != ".INX") continue;
    std::string index = read_file(entry.path());
    index.replace(0, 8, 8, '\0');
    write_file(entry.path(), index);
  }
}

enum class Route { kProgram, kModule, kLoadedFolder };

const char* route_name(Route route) {
  switch (route) {
    case Route::kProgram: return "the program";
    case Route::kModule: return "the module";
    case Route::kLoadedFolder: return "a loaded folder";
  }
  return "";
}

// The message a run on `record_path` refused it with, or "" when it ran; a
// run through the module also reads back the record it hands back.
std::string refusal(Route route, const std::string& record_path, const std::vector<std::string>& words,
                    const std::filesystem::path& textbase, const std::filesystem::path& screen_log) {
  if (route == Route::kProgram) {
    const testing_support::ProgramResult r =
        testing_support::run_affinity_report(record_path, "END", {"--textbase", textbase.string()});
    if (r.status == 0) return "";
    EXPECT_EQ(2, r.status) << r.err;
    const std::string prefix = "affinity: ";
    if (!r.err.starts_with(prefix) || !r.err.ends_with("\n")) return "(not one line) " + r.err;
    return r.err.substr(prefix.size(), r.err.size() - prefix.size() - 1);
  }
  // The record as the caller's code leaves it: read with a dictionary, then
  // given this one.
  RecordDocument document = RecordDocument::read_file(record_path);
  document.record().word_dictionary = words;
  KeyScriptConsole keys("END");
  ScreenLogConsole console(keys, screen_log);
  ReportOptions options;
  options.today = kToday;
  options.console = &console;
  try {
    if (route == Route::kLoadedFolder) {
      options.textbase = TextBaseFolder::load(textbase);
    } else {
      options.textbase_dir = textbase;
    }
    Report(document, options).run();
  } catch (const InputError& e) {
    return e.what();
  }
  const std::string handed_back = document.to_json();
  EXPECT_NO_THROW(RecordDocument::parse(handed_back, "handed back")) << handed_back.substr(0, 200);
  return "";
}

// The record's dictionary is refused for what is wrong with it: one of the
// right length with an entry changed is another dictionary than the marked
// base's (where the base holds no mark nothing tells, and it runs); one too
// short for the codes the base uses is "fewer"; one over the record's room
// is refused as the record reader refuses it, before anything is shown, so
// that a record handed back always reads again.
TEST(RecordDictionary, IsRefusedForWhatIsWrongWithIt) {
  TempDir dir;
  const std::filesystem::path marked = dir / "marked";
  const std::filesystem::path unmarked = dir / "unmarked";
  std::filesystem::copy(sample_textbase(), marked);
  std::filesystem::copy(sample_textbase(), unmarked);
  unmark(unmarked);
  const std::vector<std::string> words = testing_support::words_of(marked / "WORDS.TXT");
  ASSERT_GT(words.size(), 200u);

  std::vector<std::string> changed = words;
  changed[40] = "otherword";
  std::vector<std::string> longer = words;
  longer.push_back("extra");
  const std::vector<std::string> too_short(words.begin(), words.begin() + 100);
  std::vector<std::string> over_2138 = words;
  over_2138.resize(2139, "word");
  std::vector<std::string> over_5000 = words;
  over_5000.resize(5000, "word");

  enum Want { kRuns, kAnother, kFewer, kOverTheRoom };
  struct Case {
    const char* name;
    const std::vector<std::string>& dictionary;
    Want on_marked;
    Want on_unmarked;
  };
  const Case kCases[] = {
      {"the base's own", words, kRuns, kRuns},
      {"an entry changed", changed, kAnother, kRuns},
      {"an entry added", longer, kAnother, kRuns},
      {"too short", too_short, kFewer, kFewer},
      {"2139 entries", over_2138, kOverTheRoom, kOverTheRoom},
      {"5000 entries", over_5000, kOverTheRoom, kOverTheRoom},
  };
  for (const Case& c : kCases) {
    for (const Route route : {Route::kProgram, Route::kModule, Route::kLoadedFolder}) {
      for (const bool is_marked : {true, false}) {
        // Through the program the record file carries the dictionary; the
        // module is given it once the record is read.
        const std::string record = testing_support::sample_record_with(
            dir, Json{{"word_dictionary", route == Route::kProgram ? c.dictionary : words}});
        const std::filesystem::path& textbase = is_marked ? marked : unmarked;
        const Want want = is_marked ? c.on_marked : c.on_unmarked;
        const std::string what = std::string(c.name) + ", " + route_name(route) + ", " +
                                 (is_marked ? "marked" : "unmarked") + " base";
        const std::string got = refusal(route, record, c.dictionary, textbase, dir / "screen.log");
        const std::string member = record + ": word_dictionary: ";
        switch (want) {
          case kRuns:
            EXPECT_EQ("", got) << what;
            break;
          case kAnother: {
            const std::string begins = member + "not the word dictionary the text base " + textbase.string() +
                                       " was coded against (" + textbase.string() + "/";
            const std::string ends = ".INX is marked with another): its passages would read as other words";
            EXPECT_TRUE(got.starts_with(begins) && got.ends_with(ends)) << what << ": " << got;
            EXPECT_EQ(std::string::npos, got.find("fewer")) << what << ": " << got;
            break;
          }
          case kFewer: {
            const std::string begins = member + "100 entries, fewer than the text base " + textbase.string() +
                                       " uses: " + textbase.string() + "/";
            EXPECT_TRUE(got.starts_with(begins)) << what << ": " << got;
            EXPECT_NE(std::string::npos, got.find(": code for dictionary entry ")) << what << ": " << got;
            break;
          }
          case kOverTheRoom:
            EXPECT_EQ(member + "expected an array of at most 2138 strings", got) << what;
            break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace affinity
