#include "textbase/builder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "textbase/format.h"
#include "textbase/dictionary.h"
#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "base/file_replace.h"
#include "textbase/text_base.h"

namespace affinity::textbase {
namespace {

constexpr int kPieceRoom = kFirstWordEntry - kFirstPieceEntry;  // entries 8 to 31
constexpr int kWordRoom = kDictionarySize - kFirstWordEntry;

// Where a piece of source text stands, for errors.
struct Place {
  const std::string* file = nullptr;
  int line = 0;
  std::size_t column = 1;
};

std::string at(const Place& place) {
  return *place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": ";
}

bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 128;
}

// The end of the run of word characters from `i`; an apostrophe between two
// of them belongs to the run ("don't").
std::size_t word_run_end(std::string_view line, std::size_t i) {
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    const bool inner_apostrophe =
        c == '\'' && i + 1 < line.size() && is_word_byte(static_cast<unsigned char>(line[i + 1]));
    if (!is_word_byte(c) && !inner_apostrophe) break;
    ++i;
  }
  return i;
}

// Whether a dictionary word can end right before position `j`: its pending
// space must be wanted there, or be dropped by what follows.
bool word_can_end_at(std::string_view line, std::size_t j) {
  if (j == line.size()) return true;
  const auto c = static_cast<unsigned char>(line[j]);
  if (drops_separator(c)) return true;
  return c == ' ' && j + 1 < line.size();
}

// Whether the blank at `j` would be dropped by the character after it. A word
// that cannot be spelled out must then take the blank into its entry
// ("Voilà !"): its pending space alone would be dropped.
bool blank_dropped_after(std::string_view line, std::size_t j) {
  return j + 1 < line.size() && line[j] == ' ' && drops_separator(static_cast<unsigned char>(line[j + 1]));
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The dictionary form of a word as written: lower case when a case code (or
// none) gives the written form back, else as written.
std::string stored_form(const std::string& written) {
  std::string lower = ascii_lower(written);
  if (lower == written || apply_case_code(lower, kCapitalise) == written || apply_case_code(lower, kCapitals) == written) {
    return lower;
  }
  return written;
}

bool needs_dictionary(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

// Calls f(token, column) for the words of a line as the dictionary takes them:
// runs of word characters, each extended over what follows it until a word
// can end there (so that a word with characters above 127, which cannot be
// spelled out, can always be coded).
template <typename F>
void for_each_word(std::string_view line, F f) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (!is_word_byte(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    std::size_t j = word_run_end(line, i);
    const bool spelled_out = !needs_dictionary(line.substr(i, j - i));
    while (!word_can_end_at(line, j) || (!spelled_out && blank_dropped_after(line, j))) ++j;
    f(line.substr(i, j - i), i + 1);
    i = j;
  }
}


// Finds the shortest code of a text for a dictionary, over the decoder's
// states: the position in the text reached and whether a space is pending.
class LineCoder {
 public:
  explicit LineCoder(const Dictionary& dictionary) {
    for (int e = kFirstPieceEntry; e < kFirstWordEntry && e < static_cast<int>(dictionary.size()); ++e) {
      if (!dictionary[e].empty()) pieces_.push_back({e, std::string(dictionary[e])});
    }
    for (int e = kFirstWordEntry; e < static_cast<int>(dictionary.size()); ++e) {
      const std::string word(dictionary[e]);
      if (word.empty()) continue;
      const int cost = e < kFirstTwoByteEntry ? 1 : 2;
      for (int case_code = 0; case_code <= kCapitals; ++case_code) {
        const std::string form = case_code == 0 ? word : apply_case_code(word, case_code);
        const int form_cost = cost + (case_code == 0 ? 0 : 1);
        auto [it, fresh] = forms_.try_emplace(form, WordForm{e, case_code, form_cost});
        if (!fresh && form_cost < it->second.cost) it->second = WordForm{e, case_code, form_cost};
        longest_ = std::max(longest_, form.size());
      }
    }
  }

  // The codes of `text` without the end-of-line byte, or nothing when no
  // code gives it. `after_word`: a space is pending at the start. With
  // `space_ends`, a text ending in a blank may also end on a word whose
  // pending space stands for that blank.
  std::optional<std::string> code(std::string_view text, bool after_word = false,
                                  bool space_ends = false) const {
    const std::size_t n = text.size();
    std::vector<State> states(2 * (n + 1));
    auto state = [&](std::size_t i, int pending) -> State& { return states[2 * i + pending]; };
    state(0, after_word ? 1 : 0).cost = 0;

    auto relax = [&](std::size_t from, int from_pending, std::size_t to, int to_pending, std::string codes) {
      State& target = state(to, to_pending);
      const int cost = state(from, from_pending).cost + static_cast<int>(codes.size());
      if (cost < target.cost) target = State{cost, static_cast<int>(2 * from + from_pending), std::move(codes)};
    };

    for (std::size_t i = 0; i < n; ++i) {
      for (int pending = 0; pending <= 1; ++pending) {
        if (state(i, pending).cost == kUnreached) continue;
        // A character coded as itself.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c < 128) {
          if (drops_separator(c) || pending == 0) {
            relax(i, pending, i + 1, 0, std::string(1, static_cast<char>(c)));
          } else if (c == ' ' && i + 1 < n) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 32 && next < 128 && !drops_separator(next)) {
              relax(i, pending, i + 2, 0, std::string(1, static_cast<char>(next)));
            }
          }
        }
        // A joining piece.
        for (const Piece& piece : pieces_) {
          const bool drops = piece.text[0] == '.' || piece.text[0] == ',';
          const std::string out = (pending == 1 && !drops ? " " : "") + piece.text;
          if (text.substr(i, out.size()) == out) {
            relax(i, pending, i + out.size(), 0, std::string(1, static_cast<char>(piece.entry)));
          }
        }
        // A dictionary word, after the pending space.
        const std::size_t start = i + (pending == 1 ? 1 : 0);
        if (pending == 1 && text[i] != ' ') continue;
        for (std::size_t length = 1; length <= longest_ && start + length <= n; ++length) {
          const auto found = forms_.find(std::string(text.substr(start, length)));
          if (found == forms_.end()) continue;
          relax(i, pending, start + length, 1, word_codes(found->second));
        }
      }
    }

    std::optional<int> best;
    auto consider = [&](std::size_t i, int pending) {
      const int index = static_cast<int>(2 * i + pending);
      if (states[index].cost == kUnreached) return;
      if (!best || states[index].cost < states[*best].cost) best = index;
    };
    consider(n, 0);
    consider(n, 1);
    if (space_ends && n > 0 && text[n - 1] == ' ') consider(n - 1, 1);
    if (!best) return std::nullopt;

    std::vector<const std::string*> steps;
    for (int index = *best; states[index].previous >= 0; index = states[index].previous) {
      steps.push_back(&states[index].codes);
    }
    std::string codes;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) codes += **it;
    return codes;
  }

 private:
  static constexpr int kUnreached = std::numeric_limits<int>::max() / 2;
  struct WordForm {
    int entry;
    int case_code;  // 0, or the case code that gives this form
    int cost;
  };
  struct Piece {
    int entry;
    std::string text;
  };
  struct State {
    int cost = kUnreached;
    int previous = -1;  // index of the state this one was reached from
    std::string codes;  // the codes of that step
  };

  static std::string word_codes(const WordForm& form) {
    std::string codes;
    if (form.case_code != 0) codes += static_cast<char>(form.case_code);
    if (form.entry < kFirstTwoByteEntry) {
      codes += static_cast<char>(kFirstOneByteWord + (form.entry - kFirstWordEntry));
    } else {
      codes += static_cast<char>(two_byte_first(form.entry));
      codes += static_cast<char>(two_byte_second(form.entry));
    }
    return codes;
  }

  std::vector<Piece> pieces_;
  std::unordered_map<std::string, WordForm> forms_;
  std::size_t longest_ = 0;
};

struct SourceLine {
  const std::string* text;
  Place place;
};

struct WordCount {
  int count = 0;
  Place first;  // in the order of stems and keys
};

// The words for entries 32 on, most frequent first. Words that need the
// dictionary (characters above 127) always get an entry; the others only as
// room allows, since they can be spelled out.
std::vector<std::string> choose_words(const std::vector<SourceLine>& lines) {
  std::map<std::string, WordCount> counts;
  for (const SourceLine& line : lines) {
    for_each_word(*line.text, [&](std::string_view written, std::size_t column) {
      WordCount& c = counts[stored_form(std::string(written))];
      if (c.count++ == 0) c.first = Place{line.place.file, line.place.line, column};
    });
  }
  std::vector<std::map<std::string, WordCount>::const_iterator> ranked;
  for (auto it = counts.begin(); it != counts.end(); ++it) ranked.push_back(it);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a->second.count > b->second.count; });

  const auto required = static_cast<int>(
      std::count_if(ranked.begin(), ranked.end(), [](const auto& it) { return needs_dictionary(it->first); }));
  int optional_room = kWordRoom - required;
  int required_seen = 0;
  std::vector<std::string> words;
  for (const auto& it : ranked) {
    if (needs_dictionary(it->first)) {
      if (++required_seen > kWordRoom) {
        throw InputError(at(it->second.first) + "word \"" + base::cp437_to_utf8(it->first) +
                                  "\" does not fit: the dictionary would need more than " +
                                  std::to_string(kDictionarySize) + " entries");
      }
      words.push_back(it->first);
    } else if (optional_room > 0) {
      --optional_room;
      words.push_back(it->first);
    }
  }
  return words;
}

// Joining pieces worth an entry: a comma or full stop with the blanks after
// it, alone (", ") or with the next word and its blank (", and ").
std::map<std::string, int> piece_candidates(const std::vector<SourceLine>& lines) {
  std::map<std::string, int> counts;
  for (const SourceLine& source : lines) {
    const std::string_view line = *source.text;
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (line[i] != '.' && line[i] != ',') continue;
      std::size_t j = i + 1;
      while (j < n && j - i < 4 && line[j] != ' ' && !is_word_byte(static_cast<unsigned char>(line[j]))) ++j;
      if (j >= n || line[j] != ' ') continue;
      std::size_t k = j;
      while (k < n && line[k] == ' ') ++k;
      if (k >= n) continue;
      ++counts[std::string(line.substr(i, k - i))];
      const std::size_t m = word_run_end(line, k);
      if (m > k && m < n && line[m] == ' ') ++counts[std::string(line.substr(i, m + 1 - i))];
    }
  }
  std::erase_if(counts, [](const auto& c) { return c.second < 2; });
  return counts;
}

// Fills entries 8 to 31 one at a time with the piece that saves the most bytes
// over the coding without it.
void choose_pieces(std::vector<std::string>& entries, const std::vector<SourceLine>& lines) {
  const std::map<std::string, int> candidates = piece_candidates(lines);
  std::vector<bool> taken(candidates.size(), false);
  for (int slot = 0; slot < kPieceRoom; ++slot) {
    const LineCoder coder{Dictionary(entries)};
    long best_saving = 0;
    std::optional<std::size_t> best;
    std::size_t index = 0;
    for (auto it = candidates.begin(); it != candidates.end(); ++it, ++index) {
      if (taken[index]) continue;
      const auto codes = coder.code(it->first, true, true);
      if (!codes) continue;
      const long saving = static_cast<long>(it->second) * (static_cast<long>(codes->size()) - 1);
      if (saving > best_saving) {
        best_saving = saving;
        best = index;
      }
    }
    if (!best) break;
    taken[*best] = true;
    entries[static_cast<std::size_t>(kFirstPieceEntry + slot)] = std::next(candidates.begin(), static_cast<long>(*best))->first;
  }
}

struct SortedPassage {
  std::array<char, 6> key;
  const SourcePassage* passage;
};

}  // namespace

BuiltFolder build_text_bases(const std::vector<NamedSource>& sources) {
  // Bases by stem, passages by key: the result does not depend on their order.
  std::vector<const NamedSource*> bases;
  for (const NamedSource& source : sources) bases.push_back(&source);
  std::sort(bases.begin(), bases.end(), [](const auto* a, const auto* b) { return a->stem < b->stem; });
  std::vector<std::vector<SortedPassage>> passages;
  std::vector<SourceLine> lines;
  for (const NamedSource* base : bases) {
    std::vector<SortedPassage>& sorted = passages.emplace_back();
    for (const SourcePassage& passage : base->source.passages) {
      const auto key = padded_key(passage.key);
      if (!key) {
        throw InputError(at(Place{&base->source.name, passage.header_line, 1}) + "key \"" +
                                  base::cp437_to_utf8(passage.key) + "\" is longer than 6 characters");
      }
      sorted.push_back({*key, &passage});
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const SortedPassage& a, const SortedPassage& b) { return compare_keys(a.key, b.key) < 0; });
    for (const SortedPassage& s : sorted) {
      for (std::size_t i = 0; i < s.passage->lines.size(); ++i) {
        lines.push_back({&s.passage->lines[i], Place{&base->source.name, s.passage->line_numbers[i], 1}});
      }
    }
  }

  BuiltFolder built;
  const std::vector<std::string> words = choose_words(lines);
  std::vector<std::string> entries(static_cast<std::size_t>(kFirstWordEntry));
  entries.insert(entries.end(), words.begin(), words.end());
  choose_pieces(entries, lines);
  while (!entries.empty() && entries.back().empty()) entries.pop_back();
  built.dictionary = Dictionary(entries);

  const LineCoder coder(built.dictionary);
  const std::uint64_t fingerprint = dictionary_fingerprint(built.dictionary);
  for (std::size_t b = 0; b < bases.size(); ++b) {
    const std::string& file = bases[b]->source.name;
    BuiltBase& out = built.bases.emplace_back();
    out.stem = bases[b]->stem;
    const auto& sorted = passages[b];
    if (sorted.size() > static_cast<std::size_t>(kIndexRoom)) {
      const SourcePassage& over = *sorted[static_cast<std::size_t>(kIndexRoom)].passage;
      throw InputError(at(Place{&file, over.header_line, 1}) + "base " + out.stem + " has " +
                                std::to_string(sorted.size()) + " passages, more than the index's room of " +
                                std::to_string(kIndexRoom));
    }
    out.index.assign(kIndexRecordSize, '\0');
    write_le16(out.index, kCountOffset, static_cast<int>(sorted.size()) + 1);
    mark_fingerprint(out.index, fingerprint);
    for (const SortedPassage& s : sorted) {
      const int first = static_cast<int>(out.text.size()) + 1;
      for (std::size_t i = 0; i < s.passage->lines.size(); ++i) {
        const std::string& line = s.passage->lines[i];
        const Place place{&file, s.passage->line_numbers[i], 1};
        const auto codes = coder.code(line);
        if (!codes) throw InputError(at(place) + "this line cannot be coded with the dictionary");
        if (decode_coded(*codes, built.dictionary) != line) {
          throw RunError(at(place) + "the coded line does not decode back to its text");
        }
        out.text += *codes;
        out.text += '\0';
        if (out.text.size() > static_cast<std::size_t>(kMaxTextBytes)) {
          throw InputError(at(place) + "base " + out.stem + " is over " +
                                    std::to_string(kMaxTextBytes) + " bytes of coded text");
        }
      }
      std::string record(kIndexRecordSize, '\0');
      record.replace(kKeyOffset, kKeyWidth, s.key.data(), s.key.size());
      write_le16(record, kFirstRecordOffset, first);
      write_le16(record, kLastRecordOffset, static_cast<int>(out.text.size()));
      out.index += record;
    }
  }
  return built;
}

void refuse_stale_bases(const BuiltFolder& built, const std::filesystem::path& out_dir) {
  std::error_code error;
  if (!std::filesystem::is_directory(out_dir, error)) return;
  std::set<std::string> rebuilt;
  for (const BuiltBase& base : built.bases) rebuilt.insert(base.stem);
  const std::uint64_t fingerprint = dictionary_fingerprint(built.dictionary);
  std::vector<std::filesystem::path> stale;
  for (const auto& item : std::filesystem::directory_iterator(out_dir, error)) {
    const std::filesystem::path& path = item.path();
    if (path.extension() != ".INX" && path.extension() != ".NTX") continue;
    if (rebuilt.count(path.stem().string()) != 0) continue;
    stale.push_back(path);
  }
  std::sort(stale.begin(), stale.end());
  for (const std::filesystem::path& path : stale) {
    const std::filesystem::path index = out_dir / (path.stem().string() + ".INX");
    const base::FileBytes file = base::read_regular_file(index, static_cast<std::size_t>(kIndexRecordSize));
    const auto marked = file.fault.empty() ? index_fingerprint(file.bytes) : std::nullopt;
    if (marked && *marked == fingerprint) continue;
    throw InputError(path.string() + ": no source builds the base " + path.stem().string() +
                     ", and it would be left coded against another word dictionary than the new " +
                     kDictionaryFileName + ": remove its .INX and .NTX from " + out_dir.string() +
                     ", or add its source");
  }
}

std::vector<NamedSource> read_sources(const std::filesystem::path& source_dir) {
  std::error_code error;
  if (!std::filesystem::is_directory(source_dir, error)) {
    throw InputError(source_dir.string() + ": not a folder");
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& item : std::filesystem::directory_iterator(source_dir, error)) {
    if (item.path().extension() != ".txt") continue;
    // A source that is a folder, a FIFO or a device is a mistake, not a file to pass over.
    if (!item.is_regular_file()) throw InputError(item.path().string() + ": not a regular file");
    paths.push_back(item.path());
  }
  if (error) throw InputError(source_dir.string() + ": cannot be read");
  if (paths.empty()) throw InputError(source_dir.string() + ": no <base>.txt sources");
  std::sort(paths.begin(), paths.end());

  std::vector<NamedSource> sources;
  for (const auto& path : paths) {
    const base::FileBytes file = base::read_regular_file(path, base::kWholeFile);
    if (!file.fault.empty()) throw InputError(path.string() + ": cannot be read");
    sources.push_back({path.stem().string(), parse_source(file.bytes, path.string())});
  }
  return sources;
}

namespace {

// A name in the folder that nothing has: ".NAME.XXXXXX" made by mkstemp
// (created exclusively, so a link planted there is never followed), then
// free again.
std::optional<std::filesystem::path> free_name(const std::filesystem::path& folder, const std::string& name) {
  std::string pattern = (folder / ("." + name + ".XXXXXX")).string();
  const base::FileDescriptor made(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!made.is_open()) return std::nullopt;
  ::unlink(pattern.c_str());
  return std::filesystem::path(pattern);
}

}  // namespace

void write_built(const BuiltFolder& built, const std::filesystem::path& out_dir) {
  std::error_code error;
  std::filesystem::create_directories(out_dir, error);
  if (error) throw RunError(out_dir.string() + ": cannot be created: " + error.message());

  // Every file is written to a fresh name of the folder first; only once all
  // are written do they take their places, each old file kept under a fresh
  // name until every new one is in place, so that a failure at any step puts
  // the folder back as it was.
  struct Placed {
    base::FileReplacement file;  // removes its temporary file unless in place
    std::filesystem::path path;
    std::optional<std::filesystem::path> kept;  // the file it replaced
    bool in_place = false;
  };
  std::vector<Placed> files;
  auto put_back = [&] {
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      if (it->in_place) {
        if (it->kept) {
          ::rename(it->kept->c_str(), it->path.c_str());
        } else {
          ::unlink(it->path.c_str());
        }
      } else if (it->kept) {
        ::unlink(it->kept->c_str());
      }
    }
  };
  auto fail = [&](const std::filesystem::path& path, const std::string& why) {
    put_back();
    return RunError(path.string() + ": cannot be written: " + why);
  };

  // Each file is new, made as any new file is (0666 less the umask), and
  // replaces whatever stands at its name (a link planted there is not
  // followed).
  base::ReplaceOptions fresh;
  fresh.keep_attributes = false;
  fresh.into_special_files = false;
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = out_dir / name;
    try {
      base::FileReplacement file(path, fresh);
      file.write(bytes);
      files.push_back({std::move(file), path, std::nullopt, false});
    } catch (const RunError&) {
      put_back();
      throw;
    }
  };
  for (const BuiltBase& base : built.bases) {
    write(base.stem + ".INX", base.index);
    write(base.stem + ".NTX", base.text);
  }
  write(kDictionaryFileName, dictionary_file(built.dictionary));

  for (Placed& file : files) {
    struct stat old {};
    if (::lstat(file.path.c_str(), &old) != 0) continue;
    if (S_ISDIR(old.st_mode)) throw fail(file.path, "a folder stands there");
    // The old file stays reachable under a fresh name (a hard link) until the
    // build is done.
    for (int tries = 0; !file.kept; ++tries) {
      const auto name = free_name(out_dir, file.path.filename().string() + ".old");
      if (!name) throw fail(file.path, "the folder " + out_dir.string() + ": " + base::errno_text(errno));
      if (::link(file.path.c_str(), name->c_str()) == 0) {
        file.kept = name;
      } else if (errno != EEXIST || tries == 10) {
        throw fail(file.path, base::errno_text(errno));
      }
    }
  }
  for (Placed& file : files) {
    try {
      file.file.commit();
    } catch (const RunError&) {
      put_back();
      throw;
    }
    file.in_place = true;
  }
  for (const Placed& file : files) {
    if (file.kept) ::unlink(file.kept->c_str());
  }
}

}  // namespace affinity::textbase
