#include "book/hyphenation.h"

#include <hyphen.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace affinity::book {
namespace {

constexpr std::string_view kSoftHyphen = "\xC2\xAD";
constexpr std::size_t kShortestWord = 5;  // letters
constexpr int kLettersBefore = 2;
constexpr int kLettersAfter = 3;
constexpr const char* kKnownLanguage = "en-US";

bool ascii_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A letter of a word: an ASCII letter or any character beyond ASCII (the
// code page's accented letters).
bool word_byte(unsigned char c) { return ascii_letter(c) || c >= 0x80; }

// Calls `each` with every word of the text that may be broken, as
// hyphenated() takes it: in lower case (ASCII letters), between the marks of
// a word's ends ('.'), as the patterns name them.
template <typename Each>
void each_word(std::string_view text, Each each) {
  std::string marked;
  for (std::size_t at = 0; at < text.size();) {
    if (!word_byte(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && word_byte(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view word = text.substr(at, end - at);
    std::size_t letters = 0;
    for (const char c : word) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    if (letters >= kShortestWord && word.size() <= 200) {
      marked.assign(1, '.');
      for (const char c : word) marked += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      marked += '.';
      each(marked);
    }
    at = end;
  }
}

std::string found_file(std::string_view lang, const std::string& folder);

// The patterns' file for the language, as the file it is (a language's name
// is often a link to its region's file); empty: none.
std::string file_for(std::string_view lang, const std::string& folder) {
  const std::string path = found_file(lang, folder);
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? path : real.string();
}

std::string found_file(std::string_view lang, const std::string& folder) {
  std::string language(lang.substr(0, lang.find('-')));
  std::string region;
  if (const std::size_t dash = lang.find('-'); dash != std::string_view::npos) {
    region = std::string(lang.substr(dash + 1, lang.find('-', dash + 1) - dash - 1));
  }
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (language.empty()) return {};
  std::error_code error;
  const std::filesystem::path base(folder);
  auto exists = [&](const std::string& name) { return std::filesystem::is_regular_file(base / name, error); };
  if (!region.empty() && exists("hyph_" + language + "_" + region + ".dic"))
    return (base / ("hyph_" + language + "_" + region + ".dic")).string();
  if (exists("hyph_" + language + ".dic")) return (base / ("hyph_" + language + ".dic")).string();
  std::vector<std::string> others;
  for (std::filesystem::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("hyph_" + language + "_") && name.ends_with(".dic")) others.push_back(it->path().string());
  }
  std::sort(others.begin(), others.end());
  return others.empty() ? std::string() : others.front();
}

}  // namespace

struct Hyphenation::Dictionary {
  HyphenDict* dict = nullptr;
  // A dictionary of the patterns that bear on some words only: those words
  // (marked as each_word gives them), and the file of all the patterns, read
  // for any other word.
  std::unordered_set<std::string> words;
  std::string path;
  std::shared_ptr<const Hyphenation> all;
};

Hyphenation::~Hyphenation() {
  if (dictionary_ != nullptr && dictionary_->dict != nullptr) hnj_hyphen_free(dictionary_->dict);
  delete dictionary_;
}

std::shared_ptr<const Hyphenation> Hyphenation::for_texts(std::string_view lang, const std::vector<std::string_view>& texts,
                                                           const std::string& folder) {
  const std::string path = file_for(lang, folder);
  if (path.empty()) return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  if (!in) return nullptr;
  const std::string file = read.str();
  auto dictionary = std::make_unique<Dictionary>();
  dictionary->path = path;
  for (const std::string_view text : texts) each_word(text, [&](const std::string& word) { dictionary->words.insert(word); });
  // Every piece of the words up to kLongestPiece bytes, and the words one
  // after another, where a longer pattern is looked for.
  // A piece is held as its bytes in one number (a text has no NUL).
  constexpr std::size_t kLongestPiece = 8;
  auto number = [](std::string_view piece) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) value |= std::uint64_t{static_cast<unsigned char>(piece[i])} << (8 * i);
    return value;
  };
  std::vector<std::uint64_t> pieces;
  std::string all_words;
  for (const std::string& word : dictionary->words) {
    all_words += word;
    all_words += '\n';
    for (std::size_t from = 0; from < word.size(); ++from) {
      std::uint64_t value = 0;
      for (std::size_t length = 1; length <= kLongestPiece && from + length <= word.size(); ++length) {
        value |= std::uint64_t{static_cast<unsigned char>(word[from + length - 1])} << (8 * (length - 1));
        pieces.push_back(value);
      }
    }
  }
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  auto is_piece = [&](std::string_view letters) {
    return std::binary_search(pieces.begin(), pieces.end(), number(letters.substr(0, kLongestPiece)));
  };
  // The patterns whose letters are a piece of some word: a pattern weighs
  // only where its letters stand in a word, so the words break as with all
  // of them. The first line (the character set), the settings (in capitals)
  // and comments stay, and so does a pattern that changes letters ("/").
  // Patterns of two levels (NEXTLEVEL: the second breaks the parts the first
  // made, which begin and end where the word does not) are all kept.
  const bool two_levels = file.find("NEXTLEVEL") != std::string::npos;
  std::string kept;
  kept.reserve(file.size() / 4);
  std::string letters;
  for (std::size_t at = 0, line = 0; at < file.size(); ++line) {
    std::size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    const std::string_view text = std::string_view(file).substr(at, end - at);
    at = end + 1;
    bool keep = two_levels || line == 0 || text.starts_with('%') ||
                text.find_first_of(" /\t\rABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
    if (!keep) {
      letters.clear();
      for (const char c : text) {
        if (c < '0' || c > '9') letters += c;
      }
      keep = letters.empty() ||
             (is_piece(letters) && (letters.size() <= kLongestPiece || all_words.find(letters) != std::string::npos));
    }
    if (keep) {
      kept += text;
      kept += '\n';
    }
  }
  FILE* patterns = ::fmemopen(kept.data(), kept.size(), "r");
  if (patterns == nullptr) return nullptr;
  dictionary->dict = hnj_hyphen_load_file(patterns);
  std::fclose(patterns);
  if (dictionary->dict == nullptr) return nullptr;
  return std::shared_ptr<const Hyphenation>(new Hyphenation(dictionary.release()));
}

std::shared_ptr<const Hyphenation> Hyphenation::load(const std::string& path) {
  if (path.empty()) return nullptr;
  HyphenDict* dict = hnj_hyphen_load(path.c_str());
  if (dict == nullptr) return nullptr;
  auto dictionary = std::make_unique<Dictionary>();
  dictionary->dict = dict;
  return std::shared_ptr<const Hyphenation>(new Hyphenation(dictionary.release()));
}

std::shared_ptr<const Hyphenation> Hyphenation::for_language(std::string_view lang, const std::string& folder) {
  const std::string path = file_for(lang, folder);
  if (folder == kHyphenationFolder && path == file_for(kKnownLanguage, kHyphenationFolder)) {
    // Read once: the patterns are only read after they are loaded.
    static const std::shared_ptr<const Hyphenation> known = load(file_for(kKnownLanguage, kHyphenationFolder));
    if (known) return known;
  }
  return load(path);
}

std::string Hyphenation::hyphenated(std::string_view text) const {
  if (!dictionary_->path.empty()) {
    bool known = true;
    each_word(text, [&](const std::string& word) { known = known && dictionary_->words.count(word) > 0; });
    if (!known) {
      if (!dictionary_->all) dictionary_->all = load(dictionary_->path);
      if (dictionary_->all) return dictionary_->all->hyphenated(text);
    }
  }
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::string lower;
  std::vector<char> hyphens;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!word_byte(static_cast<unsigned char>(text[at]))) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && word_byte(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view word = text.substr(at, end - at);
    std::size_t letters = 0;
    for (const char c : word) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    if (letters < kShortestWord || word.size() > 200) {
      out += word;
      at = end;
      continue;
    }
    lower.assign(word);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    hyphens.assign(lower.size() + 5, '0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed = hnj_hyphen_hyphenate3(dictionary_->dict, lower.data(), static_cast<int>(lower.size()),
                                             hyphens.data(), nullptr, &rep, &pos, &cut, kLettersBefore,
                                             kLettersAfter, kLettersBefore, kLettersAfter);
    // A break that changes the word's letters (the patterns of some
    // languages have them) is taken as a plain one: the word keeps its
    // letters as printed.
    if (rep != nullptr) {
      for (std::size_t i = 0; i < lower.size(); ++i) std::free(rep[i]);
      std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    for (std::size_t i = 0; i < word.size(); ++i) {
      out += word[i];
      const bool boundary = i + 1 < word.size() && (static_cast<unsigned char>(word[i + 1]) & 0xC0) != 0x80;
      if (failed == 0 && boundary && (hyphens[i] & 1) != 0) out += kSoftHyphen;
    }
    at = end;
  }
  return out;
}

}  // namespace affinity::book
