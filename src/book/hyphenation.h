#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where a word may be broken at a line's end, in a language: the hyphenation
// patterns Debian installs (/usr/share/hyphen, hyphen-en-us and the like),
// read with libhyphen.
namespace affinity::book {

inline constexpr const char* kHyphenationFolder = "/usr/share/hyphen";

class Hyphenation {
 public:
  // The patterns of the language tag `lang` ("en", "en-GB", "de-CH"): the
  // folder's hyph_LL_RR.dic, else hyph_LL.dic, else the first
  // hyph_LL_*.dic; nothing when none is installed. The patterns of American
  // English, the default language's, are read once for the process and shared
  // by every document; another language's are read for each document.
  static std::shared_ptr<const Hyphenation> for_language(std::string_view lang,
                                                         const std::string& folder = kHyphenationFolder);
  // The patterns of `lang` that bear on the words of `texts` (UTF-8), for a
  // document whose texts are known before it is hyphenated: fewer to read,
  // and its words break as with all of them. A text with other words is
  // hyphenated with all the patterns, read then.
  static std::shared_ptr<const Hyphenation> for_texts(std::string_view lang, const std::vector<std::string_view>& texts,
                                                      const std::string& folder = kHyphenationFolder);
  ~Hyphenation();
  Hyphenation(const Hyphenation&) = delete;
  Hyphenation& operator=(const Hyphenation&) = delete;

  // The UTF-8 text with a soft hyphen (U+00AD) at each place a word of it
  // may be broken: words of five letters or more, two letters at least
  // before a break and three after it, and only between letters.
  std::string hyphenated(std::string_view text) const;

 private:
  struct Dictionary;
  explicit Hyphenation(Dictionary* dictionary) : dictionary_(dictionary) {}
  static std::shared_ptr<const Hyphenation> load(const std::string& path);
  Dictionary* dictionary_;
};

}  // namespace affinity::book
