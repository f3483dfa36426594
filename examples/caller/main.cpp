// A calling program: it fills the hand-off record in code, runs the report on
// a window of its own (here: the first page is printed as text, then the
// report is ended as a user would, with End) and reads what comes back.
//   caller [TEXTBASE_DIR]   (default: AFFINITY_TEXTBASE_DIR, the text base of the
//                            install it was built against; "": the module's own lookup)
#include <cstdio>
#include <optional>
#include <string>

#include <affinity/affinity.h>

namespace {

class FirstPageWindow : public affinity::ConsoleBackend {
 public:
  void present(const affinity::ScreenModel&) override {}
  int wait_key(const affinity::ScreenModel& screen) override {
    if (!shown_) {
      // CP437 bytes; the plain letters and digits of the report read as ASCII.
      for (int row = 1; row <= affinity::kRows; ++row) {
        std::string text = screen.row_text(row);
        for (char& c : text) {
          if (static_cast<unsigned char>(c) > 127) c = '#';
        }
        std::printf("%s\n", text.c_str());
      }
      shown_ = true;
    }
    return affinity::key::kEnd;
  }
  std::optional<int> poll_key() override { return std::nullopt; }
  void discard_typeahead() override {}
  void bell() override {}

 private:
  bool shown_ = false;
};

affinity::HandOffRecord two_persons() {
  affinity::HandOffRecord record;
  record.output_device = "S";
  record.heading_colour = 14;
  record.frame_colour = 11;
  record.text_colour = 7;
  record.prompt_colour = 112;
  record.page_length = "66";
  record.top_margin = "4";
  record.person_names = {{{"ANNA MARIA HOLM", "ANNA HOLM"}, {"PETER JOHN VOSS", "PETER VOSS"}}};
  record.report_names = {"ANNA", "PETER"};
  record.birth_dates = {"03-14-1985", "11-02-1982"};
  record.main_number = {"11/2", "7"};
  record.extra_number = {3, 5};
  record.letter_counts = {{{3, 1, 2, 0, 4, 1, 0, 2, 1}, {2, 2, 1, 1, 3, 0, 2, 1, 0}}};
  for (int p = 0; p < affinity::kPersons; ++p) {
    for (int v = 0; v < affinity::kNameVariants; ++v) {
      record.number_table[p][v][affinity::kCoreRow] = {p == 0 ? "38/2" : "16/7", "6", "13/4", "1"};
    }
  }
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    affinity::RecordDocument document(two_persons());
    affinity::ReportOptions options;
    // The text base folder given, else the one installed with the module.
    options.textbase_dir = argc > 1 ? argv[1] : AFFINITY_TEXTBASE_DIR;
    options.today = "06-15-2026";
    FirstPageWindow window;
    options.console = &window;
    affinity::run_report(document, options);

    const affinity::HandOffRecord& back = document.record();
    std::printf("returned %d, abandoned %d\n", back.returned, back.abandoned);
    return back.returned == 1 ? 0 : 1;
  } catch (const affinity::InputError& e) {
    std::fprintf(stderr, "caller: %s\n", e.what());
    return 2;
  } catch (const affinity::Error& e) {
    std::fprintf(stderr, "caller: %s\n", e.what());
    return 1;
  }
}
