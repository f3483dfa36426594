/*
 * Checks that a brand travels from the caller to the printed result, first by calling run_report
 * with a printer of the test's own, then by running the program with --brand. The library test
 * prints one record twice, with and without a brand, and compares the bytes and the brands the
 * printer received. The program tests read back the page and the PDF, then go through a table of
 * brands that must be refused. For a refusal the exit status, the exact error line, the empty
 * output and the untouched files all count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "affinity/affinity.h"
#include "support/pdf_tools.h"
#include "support/print_fixture.h"
#include "support/program.h"

// The brand through the library (ReportOptions::brand) and through the
// program (--brand FILE).
namespace affinity {
namespace {

using namespace print_testing;

const std::string kSampleBrand = std::string(AFFINITY_SOURCE_DIR) + "/samples/brand/brand.json";

// A caller's printer that keeps the byte stream and the brand it was given.
class BrandKeepingPrinter : public RawPrinter {
 public:
  explicit BrandKeepingPrinter(PrinterSink& sink) : RawPrinter(sink) {}
  // Keeps the pointers in call order and does not pass them to the base class, so a test can count
  // the calls as well as compare the brand.
  void take_brand(const std::shared_ptr<const Brand>& brand) override { taken.push_back(brand); }
  std::vector<std::shared_ptr<const Brand>> taken;
};

class Bytes : public PrinterSink {
 public:
  std::string bytes;
  void write(std::string_view more) override { bytes.append(more); }
};

TEST(BrandThroughTheLibrary, ThePrinterIsGivenTheBrandAndTheRawPrintoutStaysTheSame) {
  // Both runs use this lambda with a freshly read record, the same date and an empty key script,
  // so a difference in the bytes can come only from the brand.
  auto printout = [](std::shared_ptr<const Brand> brand, std::vector<std::shared_ptr<const Brand>>* taken) {
    RecordDocument document = RecordDocument::read_file(testing_support::sample_record());
    document.record().output_device = "P";
    ReportOptions options;
    options.textbase_dir = testing_support::sample_textbase();
    options.today = kToday;
    KeyScriptConsole no_keys("");
    options.console = &no_keys;
    // Declared before the printer that writes into it, so it is destroyed after it.
    Bytes sink;
    BrandKeepingPrinter printer(sink);
    options.printer = &printer;
    options.brand = std::move(brand);
    run_report(document, options);
    // Assigned rather than appended: the second run replaces what the first one left, which is why
    // the list can be expected to be empty afterwards.
    if (taken) *taken = printer.taken;
    return sink.bytes;
  };
  auto brand = std::make_shared<Brand>();
  brand->name = "Clara Vos Numerology";
  brand->footer = "Prepared for you by Clara Vos";
  std::vector<std::shared_ptr<const Brand>> taken;
  const std::string branded = printout(brand, &taken);
  ASSERT_EQ(1u, taken.size());
  // Compares pointers, so the printer must receive the very object the caller passed and not an
  // equal copy.
  EXPECT_EQ(brand, taken.front());
  // A null brand must not reach take_brand at all, not even as a null pointer.
  EXPECT_EQ(printout(nullptr, &taken), branded);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(std::string::npos, branded.find("Clara"));
}

TEST(BrandOption, ThePageAndThePdfCarryTheSampleBrand) {
  TempDir dir;
  const std::string record = sample_record_with(dir, kPrinted);
  // No --printer-format is given here or in the PDF run, so only the file name tells which kind of
  // document is wanted.
  const auto page = report(record, {"--printer", (dir / "out.html").string(), "--brand", kSampleBrand,
                                    "--out", (dir / "back.json").string()});
  ASSERT_EQ(0, page.status) << page.err;
  const std::string html = read_file(dir / "out.html");
  EXPECT_NE(std::string::npos, html.find("<p class=\"brand-name\">Clara Vos Numerology</p>"));
  EXPECT_NE(std::string::npos, html.find("<img src=\"data:image/svg+xml;base64,"));

  const auto pdf = report(record, {"--printer", (dir / "out.pdf").string(), "--brand", kSampleBrand, "--paper", "a4",
                                   "--out", (dir / "back.json").string()});
  ASSERT_EQ(0, pdf.status) << pdf.err;
  const std::string first = testing_support::pdf_page_text(dir / "out.pdf", 1);
  EXPECT_NE(std::string::npos, first.find("Clara Vos Numerology · Readings since 1998")) << first;
  // The brand stands on the first sheet alone, so its name must be absent from the second.
  EXPECT_EQ(std::string::npos, testing_support::pdf_page_text(dir / "out.pdf", 2).find("Clara"));
}

// Each is exit 2 with one line, before anything is shown or written.
TEST(BrandOption, ABrandThatCannotBeUsedIsRefusedBeforeAnythingIsShown) {
  TempDir dir;
  // Five contact lines, one more than the four a brand may have.
  testing_support::write_file(dir / "long.json", R"({"name": "A", "contact": ["1", "2", "3", "4", "5"]})");
  // The logo named here is not written to the folder, which makes it the missing one.
  testing_support::write_file(dir / "nologo.json", R"({"name": "A", "logo": "logo.png"})");
  testing_support::write_file(dir / "outside.json", R"({"name": "A", "logo": "logo.svg"})");
  testing_support::write_file(dir / "logo.svg",
                              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\">"
                              "<image width=\"9\" height=\"9\" href=\"https://example.org/p.png\"/></svg>");
  // This brand is sound, so its two rows below can fail only because the printer would write over
  // the brand file or its logo.
  testing_support::write_file(dir / "good.json", R"({"name": "A", "logo": "good.svg"})");
  testing_support::write_file(dir / "good.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
  const std::string record = sample_record_with(dir, kPrinted);
  const std::string before = read_file(record);
  const std::string logo = read_file(dir / "good.svg");
  // FOLDER marks where the temporary folder's path goes, since that path is known only when the
  // test runs.
  const struct {
    std::string brand;
    std::string printer;
    std::string message;
  } kCases[] = {
      {"FOLDER/long.json", "FOLDER/out.html", "FOLDER/long.json: contact: at most 4 lines"},
      {"FOLDER/nologo.json", "FOLDER/out.pdf", "FOLDER/nologo.json: logo: logo.png: missing"},
      {"FOLDER/outside.json", "FOLDER/out.html",
       "FOLDER/outside.json: logo: logo.svg: refers to an outside file or URL (href \"https://example.org/p.png\")"},
      {"FOLDER/none.json", "FOLDER/out.html", "FOLDER/none.json: missing"},
      {"FOLDER/good.json", "FOLDER/good.svg", "--printer FOLDER/good.svg: is the brand file FOLDER/good.svg"},
      {"FOLDER/good.json", "FOLDER/good.json", "--printer FOLDER/good.json: is the brand file FOLDER/good.json"},
      {kSampleBrand, "FOLDER/out.prn",
       "--brand " + kSampleBrand +
           ": a raw printout carries no brand; the web page and PDF pages do (--printer FILE.html or FILE.pdf)"},
  };
  for (const auto& c : kCases) {
    // Only the last row's printer ends in .prn and is asked for as raw; the others ask for html,
    // so a refusal over the format can belong to that row alone.
    const auto run =
        report(record, in_folder({"--printer", c.printer, "--printer-format", c.printer.ends_with(".prn") ? "raw" : "html",
                                  "--brand", c.brand},
                                 dir));
    EXPECT_EQ(2, run.status) << c.brand;
    std::string message = c.message;
    // A message may hold the marker twice, as in the two rows about the brand's own files, so the
    // loop runs until none is left. The 6 is the length of FOLDER.
    for (std::size_t at = message.find("FOLDER"); at != std::string::npos; at = message.find("FOLDER", at))
      message.replace(at, 6, dir.path().string());
    // The whole error text is compared, so a second line or a different prefix fails too.
    EXPECT_EQ("affinity: " + message + "\n", run.err) << c.brand;
    EXPECT_EQ("", run.out) << c.brand;
    EXPECT_EQ(before, read_file(record)) << c.brand;
    for (const char* name : {"out.html", "out.pdf", "out.prn"}) EXPECT_FALSE(std::filesystem::exists(dir / name));
  }
  // This file was both a logo and a printer target above, so equal bytes show that the refusal
  // came before it was opened for writing.
  EXPECT_EQ(logo, read_file(dir / "good.svg"));
}

}  // namespace
}  // namespace affinity
