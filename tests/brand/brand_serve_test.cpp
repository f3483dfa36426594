// The report service's brands: --brand-dir, ?brand=NAME and SIGHUP, with the
// real server and curl.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/program.h"
#include "support/serve_client.h"

namespace affinity {
namespace {

using testing_support::Http;
using testing_support::kToday;
using testing_support::post;
using testing_support::read_file;
using testing_support::run_affinity;
using testing_support::sample_record_with;
using testing_support::Server;
using testing_support::TempDir;
using testing_support::write_file;

const std::filesystem::path kSampleBrands = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/brand";

// Gives the detail member of a problem answer. A wrong content type is recorded as a failure and
// the work goes on, but a body that is not JSON, or has no detail, throws and ends the test.
std::string detail_of(const Http& answer) {
  EXPECT_EQ("application/problem+json", answer.content_type) << answer.body;
  return nlohmann::json::parse(answer.body).at("detail").get<std::string>();
}

// A brand folder of the sample brand as clara.json, with its logo.
std::filesystem::path brand_folder(const TempDir& dir) {
  const std::filesystem::path folder = dir / "brands";
  std::filesystem::create_directory(folder);
  // The file name without its extension is the name a request asks for, here clara.
  std::filesystem::copy_file(kSampleBrands / "brand.json", folder / "clara.json");
  // A logo's path is relative to its brand file, so the logo must sit beside the copy.
  std::filesystem::copy_file(kSampleBrands / "logo.svg", folder / "logo.svg");
  return folder;
}

TEST(BrandService, ABrandByNameGivesTheProgramsOwnPageAndAnUnknownOneIs400) {
  TempDir dir;
  const std::string record = sample_record_with(dir, {{"output_device", "P"}}, "p.json");
  const std::filesystem::path folder = brand_folder(dir);
  Server server({"--brand-dir", folder.string()});
  // The folder holds two files but counts as one brand, since the logo is not a brand file.
  EXPECT_NE(std::string::npos, server.log().find(", brands " + folder.string() + " (1 brand), ")) << server.log();

  // The program prints the same record for the same date as the requests below, so that the two
  // pages can be compared byte for byte.
  const auto program = run_affinity({"report", record, "--printer", (dir / "x.html").string(), "--keys", "", "--today",
                                     kToday, "--brand", (folder / "clara.json").string(), "--out",
                                     (dir / "back.json").string()});
  ASSERT_EQ(0, program.status) << program.err;
  const std::string path = std::string("/v1/report?today=") + kToday;
  const Http branded = post(server, path + "&brand=clara", record);
  EXPECT_EQ(200, branded.status) << branded.body;
  // Compared inside EXPECT_TRUE, so a failure prints the short message and not two whole pages.
  EXPECT_TRUE(read_file(dir / "x.html") == branded.body) << "the answer differs from --brand";
  const Http pdf = post(server, path + "&brand=clara&format=pdf", record);
  EXPECT_EQ(200, pdf.status) << pdf.body;

  // The first name is well formed but unknown. The next three break the rule for names: one has
  // dots and slashes, one a dot, and one is empty. The last names a good brand, so only the raw
  // format can refuse it.
  const struct {
    std::string query;
    std::string detail;
  } kRefused[] = {
      {"&brand=nobody", "brand=nobody: no such brand"},
      {"&brand=../brands/clara", "brand=../brands/clara: not a brand's name (1 to 64 letters, digits, '-' and '_')"},
      {"&brand=clara.json", "brand=clara.json: not a brand's name (1 to 64 letters, digits, '-' and '_')"},
      {"&brand=", "brand=: not a brand's name (1 to 64 letters, digits, '-' and '_')"},
      {"&brand=clara&format=raw", "brand=clara: a raw printout carries no brand"},
  };
  for (const auto& c : kRefused) {
    const Http answer = post(server, path + c.query, record);
    EXPECT_EQ(400, answer.status) << c.query;
    EXPECT_EQ(c.detail, detail_of(answer)) << c.query;
  }

  // Started without --brand-dir, so even a name that the other server knows is refused, with a
  // message of its own.
  Server plain;
  EXPECT_EQ("brand=clara: this service has no brands", detail_of(post(plain, path + "&brand=clara", record)));
}

// SIGHUP loads the brand folder again: a folder with a brand that breaks a
// rule is refused and the one loaded before serves on; a sound one is taken.
TEST(BrandService, SighupReloadsTheBrandFolderOrKeepsTheOldOne) {
  TempDir dir;
  const std::string record = sample_record_with(dir, {{"output_device", "P"}}, "p.json");
  const std::filesystem::path folder = brand_folder(dir);
  Server server({"--brand-dir", folder.string()});
  // Ends in an open brand parameter; each request appends the name it wants.
  const std::string path = std::string("/v1/report?today=") + kToday + "&brand=";
  const Http before = post(server, path + "clara", record);
  ASSERT_EQ(200, before.status);
  // The signal returns before the server has acted on it, so the test polls the log, up to 500
  // times 10 ms or about 5 seconds. A request sent without this wait could still be answered from
  // the old folder.
  const auto wait_for = [&server](const std::string& line) {
    for (int look = 0; look < 500 && server.log().find(line) == std::string::npos; ++look)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.log().find(line) != std::string::npos;
  };

  // The logo is not in the folder, so this one brand breaks a rule while clara.json stays sound.
  write_file(folder / "ana.json", R"({"name": "Ana", "logo": "ana.png"})");
  server.signal(SIGHUP);
  EXPECT_TRUE(wait_for("reload refused, the brand folder in use stays: " + (folder / "ana.json").string() +
                       ": logo: ana.png: missing"))
      << server.log();
  // Clara's page must be byte for byte the earlier one, and ana must stay unknown: a folder is
  // taken whole or not at all.
  EXPECT_EQ(before.body, post(server, path + "clara", record).body);
  EXPECT_EQ("brand=ana: no such brand", detail_of(post(server, path + "ana", record)));

  // Overwrites the broken file with one that names no logo, so the folder now holds two sound
  // brands.
  write_file(folder / "ana.json", R"({"name": "Ana Lindqvist", "accent": "#0a6"})");
  server.signal(SIGHUP);
  EXPECT_TRUE(wait_for("reloaded the brand folder " + folder.string() + " (2 brands)")) << server.log();
  const Http ana = post(server, path + "ana", record);
  EXPECT_EQ(200, ana.status) << ana.body;
  EXPECT_NE(std::string::npos, ana.body.find("<p class=\"brand-name\">Ana Lindqvist</p>"));
  EXPECT_EQ(before.body, post(server, path + "clara", record).body);
}

TEST(BrandService, TheHelpNamesTheFolderAndOneThatFailsAtStartUpIsExit2) {
  const auto help = run_affinity({"serve", "--help"});
  EXPECT_NE(std::string::npos, help.out.find("--brand-dir DIR")) << help.out;
  EXPECT_NE(std::string::npos, help.out.find("?brand=NAME")) << help.out;
  TempDir dir;
  const std::filesystem::path folder = brand_folder(dir);
  // The space is outside the characters a name may have, so the file name alone stops the start,
  // although the JSON inside is sound.
  write_file(folder / "my brand.json", R"({"name": "A"})");
  // Port 0 lets the system choose a free port, so the test cannot collide with another listener.
  const auto run = run_affinity({"serve", "--listen", "127.0.0.1:0", "--brand-dir", folder.string()});
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("affinity: " + (folder / "my brand.json").string() +
                ": not a brand's name (1 to 64 letters, digits, '-' and '_')\n",
            run.err);
  const auto missing = run_affinity({"serve", "--listen", "127.0.0.1:0", "--brand-dir", (dir / "none").string()});
  EXPECT_EQ(2, missing.status);
  // Position 0 means that the error begins with this text; whatever follows the prefix is not
  // compared.
  EXPECT_EQ(0u, missing.err.find("affinity: " + (dir / "none").string() + ": cannot read the brand folder: "))
      << missing.err;
}

}  // namespace
}  // namespace affinity
