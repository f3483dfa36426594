#include <string_view>

#include "cli/commands.h"

namespace affinity::cli {

OptionsNamed::OptionsNamed(int argc, char** argv) : every_(false) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A short option (-h, or a cluster of them) names what only CLI11 tells.
    if (word.size() > 1 && word[0] == '-' && word[1] != '-') every_ = true;
    if (word.starts_with("--help") || word.starts_with("--version")) every_ = true;
    if (word.starts_with("--")) words_.push_back(word);
  }
}

bool OptionsNamed::operator()(std::string_view option) const {
  if (every_) return true;
  for (const std::string_view word : words_)
    if (word.starts_with(option) && (word.size() == option.size() || word[option.size()] == '=')) return true;
  return false;
}

}  // namespace affinity::cli
