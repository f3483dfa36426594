#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "affinity/errors.h"
#include "affinity/report.h"
#include "printing/printing.h"
#include "cli/usage.h"

namespace affinity::cli {
namespace {

int run_program(int argc, char** argv) {
  CLI::App app{"affinity: the compatibility report of two persons", "affinity"};
  app.set_version_flag("--version", std::string("affinity ") + AFFINITY_VERSION_TEXT);
  app.require_subcommand(1);

  cli::ReportOptions report;
  auto* report_cmd = app.add_subcommand("report", "run the report with the hand-off record in RECORD");
  report_cmd->add_option("RECORD", report.record_path, "the hand-off record (JSON)")->required()->type_name("FILE");
  report_cmd->add_option("--textbase", report.textbase_dir,
                         "folder with the seven text bases and WORDS.TXT")
      ->type_name("DIR")
      ->default_str(affinity::default_textbase_dir().string());
  report_cmd->add_option("--out", report.out_path,
                         "where the handed-back record goes ('-': standard output; default: RECORD itself)")
      ->type_name("FILE");
  report_cmd->add_option("--printer", report.printer_path,
                         "where printed output goes (output device \"P\"): PATH, '-' (standard output), "
                         "file:PATH, cups, cups:QUEUE[/INSTANCE]")
      ->type_name("TARGET");
  report_cmd->add_option("--printer-format", report.printer_format,
                         "raw or pdf (default: pdf for cups and *.pdf, else raw)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"raw", "pdf"}));
  report_cmd->add_option("--paper", report.paper, "sheet size of PDF pages: a4, letter, ... (default: the system's)")
      ->type_name("NAME");
  report_cmd->add_option("--printer-line-end", report.printer_line_end, "the bytes that end a raw printed line: crlf or lf")
      ->type_name("END")
      ->check(CLI::IsMember({"crlf", "lf"}))
      ->capture_default_str();
  report_cmd->add_option("--keys", report.keys_script,
                         "headless run: key tokens instead of the terminal (see below)")
      ->type_name("SCRIPT");
  auto* screen_log = report_cmd->add_option("--screen-log", report.screen_log_path,
                                            "append the screen to FILE at each key wait and at the end")
                        ->type_name("FILE");
  report_cmd->add_flag("--screen-log-attributes", report.screen_log_attributes,
                       "with --screen-log: add every cell's colour attribute")
      ->needs(screen_log);
  report_cmd->add_option("--today", report.today, "the date ages are computed from, MM-DD-YYYY (default: today)")
      ->type_name("DATE");
  report_cmd->footer(cli::kReportHelpFooter);
  report_cmd->add_flag("--warn-missing", report.warn_missing,
                       "after the report, list on standard error every passage looked up and not found "
                       "(also AFFINITY_WARN_MISSING=1)");

  std::string profile_record;
  std::optional<std::string> profile_today;
  auto* profile_cmd = app.add_subcommand("profile", "print the profile of both persons as JSON");
  profile_cmd->add_option("RECORD", profile_record, "the hand-off record (JSON)")->required()->type_name("FILE");
  profile_cmd->add_option("--today", profile_today, "the date ages are computed from, MM-DD-YYYY (default: today)")
      ->type_name("DATE");

  cli::ExplainOptions explain;
  auto* explain_cmd = app.add_subcommand("explain", "why each chapter letter, and the keys each chapter looks up");
  explain_cmd->add_option("RECORD", explain.record_path, "the hand-off record (JSON)")->required()->type_name("FILE");
  explain_cmd->add_option("--textbase", explain.textbase_dir,
                          "folder of text bases: say whether each key is found and its lines")
      ->type_name("DIR");
  explain_cmd->add_option("--today", explain.today, "the date ages are computed from, MM-DD-YYYY (default: today)")
      ->type_name("DATE");
  explain_cmd->add_flag("--json", explain.json, "JSON instead of text (members in docs/explain.md)");

  auto* textbase_cmd = app.add_subcommand("textbase", "build, dump, check text bases and list their keys");
  textbase_cmd->require_subcommand(1);
  std::string build_src, build_out;
  auto* build_cmd = textbase_cmd->add_subcommand("build", "compile sources into .INX/.NTX and WORDS.TXT");
  build_cmd->add_option("SRC_DIR", build_src, "folder of <base>.txt sources")->required()->type_name("DIR");
  build_cmd->add_option("OUT_DIR", build_out, "folder to write the text bases to")->required()->type_name("DIR");
  std::string dump_dir, dump_base;
  auto* dump_cmd = textbase_cmd->add_subcommand("dump", "write a base's passages in source form");
  dump_cmd->add_option("DIR", dump_dir, "text base folder")->required()->type_name("DIR");
  dump_cmd->add_option("BASE", dump_base, "base stem, such as 2P4A")->required()->type_name("BASE");
  std::string check_dir;
  auto* check_cmd = textbase_cmd->add_subcommand("check", "verify every text base of a folder");
  check_cmd->add_option("DIR", check_dir, "text base folder")->required()->type_name("DIR");
  bool check_strict = false;
  check_cmd->add_flag("--strict", check_strict, "a key the report can look up that a base lacks is a fault");
  std::optional<std::string> keys_base;
  auto* keys_cmd = textbase_cmd->add_subcommand("keys", "every key the report can look up, per base, and when");
  keys_cmd->add_option("BASE", keys_base, "only this base, such as 2P4A")->type_name("BASE");

  // A usage error is one line on standard error, as every other error.
  if (const std::optional<std::string> unknown = cli::unknown_command(app, argc, argv)) {
    std::fprintf(stderr, "affinity: %s\n", unknown->c_str());
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::fprintf(stderr, "affinity: %s\n", cli::usage_message(app, e).c_str());
    return 2;
  }

  try {
    if (*report_cmd) {
      printing::hand_over_printing(report.printer_path, report.printer_format, argv);
      const char* warn_missing = std::getenv("AFFINITY_WARN_MISSING");
      if (warn_missing && std::string(warn_missing) == "1") report.warn_missing = true;
      return cli::report_command(report);
    }
    if (*profile_cmd) return cli::profile_command(profile_record, profile_today);
    if (*build_cmd) return cli::textbase_build_command(build_src, build_out);
    if (*dump_cmd) return cli::textbase_dump_command(dump_dir, dump_base);
    if (*check_cmd) return cli::textbase_check_command(check_dir, check_strict);
    if (*keys_cmd) return cli::textbase_keys_command(keys_base);
    if (*explain_cmd) return cli::explain_command(explain);
  } catch (const affinity::InputError& e) {
    std::fprintf(stderr, "affinity: %s\n", e.what());
    return 2;
  } catch (const affinity::RunError& e) {
    std::fprintf(stderr, "affinity: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "affinity: %s\n", e.what());
    return 1;
  }
  return 2;
}

}  // namespace
}  // namespace affinity::cli

int main(int argc, char** argv) { return affinity::cli::run_program(argc, argv); }
