// A whole headless report on a fuzzed record with the sample text base.
// Input: one byte picking the output device (S, P or F); one byte whose low six
// bits give the stop-key poll at which ESC is pressed while printing (0:
// never) and whose top two the number of PGDN before that token; then the
// record file's JSON. Records that do not read, or that the program would
// refuse before showing anything, are passed over, and so is a script whose
// ESC a blocking read meets (the program refuses that script).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "chapters/chapters.h"
#include "control/driver.h"
#include "affinity/errors.h"
#include "affinity/key_script_console.h"
#include "affinity/raw_printer.h"
#include "record/record_file.h"
#include "report/run.h"
#include "console/console.h"
#include "console/frame.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/text_base.h"

namespace affinity {

namespace {

const std::filesystem::path kTextBase = std::filesystem::path(AFFINITY_BINARY_DIR) / "textbase";

// PGDN goes on at every page and single-sheet prompt (it is also ENTER); END
// ends the report at its last page, where PGDN only rings the bell.
std::string key_script(int esc_poll, int keys_before) {
  std::string script;
  for (int i = 0; i < keys_before; ++i) script += "PGDN ";
  if (esc_poll > 0) script += "ESC@" + std::to_string(esc_poll) + " ";
  for (int i = 0; i < 3000; ++i) script += "PGDN ";
  return script + "END";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const textbase::Dictionary words = textbase::load_dictionary(kTextBase / textbase::kDictionaryFileName);
  if (size < 2) return 0;
  const char device = "SPF"[data[0] % 3];
  const int esc_poll = data[1] % 64;
  const int keys_before = data[1] / 64;
  const std::string_view json(reinterpret_cast<const char*>(data) + 2, size - 2);

  record::LoadedRecord loaded;
  try {
    loaded = record::parse_record(json, "fuzz.json");
  } catch (const InputError&) {
    return 0;
  }
  HandOffRecord& record = loaded.record;
  record.output_device = std::string(1, device);
  // What the program refuses before anything is shown (a page length of
  // 2147483647, say) is no report to run.
  try {
    control::check_report_settings(record, "fuzz.json");
  } catch (const InputError&) {
    return 0;
  }
  const textbase::Dictionary dictionary =
      loaded.dictionary_in_record ? textbase::Dictionary(record.word_dictionary) : words;
  if (loaded.dictionary_in_record &&
      !textbase::check_folder(kTextBase, chapters::report_bases(), &dictionary).empty()) {
    return 0;
  }

  std::string printed;
  StringSink sink(printed);
  RawPrinter printer(sink);
  KeyScriptConsole backend(key_script(esc_poll, keys_before));
  backend.acquire();
  {
    console::Console console(backend);
    textbase::TextBase text_base(kTextBase);
    report::RunState run(record, console, text_base, dictionary, device == 'P' ? &printer : nullptr);
    console::draw_frame(console, record.frame_colour, record.text_colour);
    try {
      control::drive_report(run, "06-15-2026");
    } catch (const KeyScriptExhausted&) {
      return 0;
    } catch (const InputError&) {
      return 0;
    }
  }
  printer.end_pages();
  (void)record::render_record(loaded, record);
  return 0;
}

}  // namespace affinity
