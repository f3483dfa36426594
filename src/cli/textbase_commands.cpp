#include <cstdio>
#include <filesystem>
#include <set>

#include "chapters/chapters.h"
#include "cli/commands.h"
#include "base/errors.h"
#include "textbase/builder.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"
#include "textbase/dump.h"

namespace cli {

int textbase_build_command(const std::string& source_dir, const std::string& out_dir) {
  const auto sources = textbase::read_sources(source_dir);
  textbase::write_built(textbase::build_text_bases(sources), out_dir);
  return 0;
}

int textbase_dump_command(const std::string& dir, const std::string& base) {
  const std::string source = textbase::dump_base(dir, base);
  const std::size_t written = std::fwrite(source.data(), 1, source.size(), stdout);
  if (written != source.size() || std::fflush(stdout) != 0) {
    throw base::RunError("standard output: cannot be written");
  }
  return 0;
}

// The report's bases and any other base of the folder; one line per fault.
int textbase_check_command(const std::string& dir) {
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) throw base::InputError(dir + ": not a folder");
  std::vector<std::string> faults = textbase::check_folder(dir, chapters::report_bases(), nullptr);

  std::set<std::string> others;
  for (const auto& item : std::filesystem::directory_iterator(dir, error)) {
    const std::string extension = item.path().extension().string();
    if (extension == ".INX" || extension == ".NTX") others.insert(item.path().stem().string());
  }
  for (std::string_view stem : chapters::report_bases()) others.erase(std::string(stem));
  if (!others.empty()) {
    textbase::Dictionary dictionary;
    bool have_dictionary = true;
    try {
      dictionary = textbase::load_dictionary(std::filesystem::path(dir) / textbase::kDictionaryFileName);
    } catch (const base::InputError&) {
      have_dictionary = false;  // already a fault of the folder
    }
    for (const std::string& stem : others) {
      const auto base_faults = textbase::check_base(dir, stem, have_dictionary ? &dictionary : nullptr);
      faults.insert(faults.end(), base_faults.begin(), base_faults.end());
    }
  }
  for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw base::RunError("standard output: cannot be written");
  return faults.empty() ? 0 : 1;
}

}  // namespace cli
