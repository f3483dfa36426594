#include "record/record_file.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "base/file_replace.h"
#include "record/json_document.h"

namespace affinity::record {
namespace {

using Json = nlohmann::ordered_json;

// The byte of a text's character at `pos` (CP437 written as Unicode), or
// none where the character is not in CP437; advances pos past it and gives
// the character read.
std::optional<char> text_byte(std::string_view text, std::size_t& pos, char32_t& code_point) {
  const char c = text[pos];
  if (c >= 0x20 && c < 0x7F && c != '\\') {  // the common case: printable ASCII
    ++pos;
    code_point = static_cast<unsigned char>(c);
    return c;
  }
  code_point = next_string_character(text, pos);
  const auto byte = base::unicode_to_cp437(code_point);
  if (!byte) return std::nullopt;
  return static_cast<char>(*byte);
}

// The same for raw bytes: each character U+0000 to U+00FF the byte of that number.
std::optional<char> raw_byte(std::string_view text, std::size_t& pos, char32_t& code_point) {
  code_point = next_string_character(text, pos);
  if (code_point > 0xFF) return std::nullopt;
  return static_cast<char>(static_cast<unsigned char>(code_point));
}

// An integer as the JSON reader takes one: a number without fraction or
// exponent, within 64 bits (a longer one is read as a fraction), then
// within an int. Gives what is wrong with `number`, or nothing and `out`.
const char* integer_value(std::string_view number, int& out) {
  const bool negative = number.starts_with('-');
  if (number.empty() || !(negative || (number[0] >= '0' && number[0] <= '9')) ||
      number.find_first_of(".eE") != std::string_view::npos) {
    return "expected an integer";
  }
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : ~std::uint64_t{0};
  std::uint64_t magnitude = 0;
  for (const char digit : number.substr(negative ? 1 : 0)) {
    const auto d = static_cast<std::uint64_t>(digit - '0');
    if (magnitude > (limit - d) / 10) return "expected an integer";
    magnitude = magnitude * 10 + d;
  }
  if (magnitude > (negative ? std::uint64_t{1} << 31 : std::uint64_t{INT_MAX})) return "integer out of range";
  out = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
  return nullptr;
}

// Reads one member's value from checked JSON text straight into its field of
// the record. Every failure names the file and the member path, such as
// "record.json: number_table[1][0][4]: expected 4 strings", and is the one a
// check of the whole value first would find: each array's length is checked
// before its elements, the elements in order.
class Reader {
 public:
  Reader(std::string_view text, std::string_view file_label, std::string_view member)
      : text_(text), label_(file_label), member_(member) {}

  // A text: CP437 written as Unicode.
  void read(std::size_t& pos, std::string& out) {
    if (text_[pos] != '"') fail("expected a string");
    out.clear();
    ++pos;
    for (std::size_t index = 1; text_[pos] != '"'; ++index) {
      char32_t code_point = 0;
      const auto byte = text_byte(text_, pos, code_point);
      if (!byte) fail(character_at(index, code_point) + " is not in CP437");
      out += *byte;
    }
    ++pos;
  }

  // Raw bytes: each character U+0000 to U+00FF is the byte of that number.
  void read_bytes(std::size_t& pos, std::string& out) {
    if (text_[pos] != '"') fail("expected a string");
    out.clear();
    ++pos;
    for (std::size_t index = 1; text_[pos] != '"'; ++index) {
      char32_t code_point = 0;
      const auto byte = raw_byte(text_, pos, code_point);
      if (!byte) fail(character_at(index, code_point) + " is not a byte (U+0000 to U+00FF)");
      out += *byte;
    }
    ++pos;
  }

  // An integer: see integer_value.
  void read(std::size_t& pos, int& out) {
    const std::size_t end = skip_value(text_, pos);
    if (const char* fault = integer_value(text_.substr(pos, end - pos), out)) fail(fault);
    pos = end;
  }

  template <class T, std::size_t N>
  void read(std::size_t& pos, std::array<T, N>& out) {
    open(pos, N, false, plural<T>());
    std::size_t i = 0;
    for (; text_[pos] != ']'; ++i) {
      if (i == N) fail_length();
      levels_[depth_ - 1].index = i;
      read(pos, out[i]);
      next_element(pos);
    }
    if (i != N) fail_length();
    close(pos);
  }

  void read_dictionary(std::size_t& pos, std::vector<std::string>& out) {
    constexpr auto kMost = static_cast<std::size_t>(kDictionarySize);
    open(pos, kMost, true, "strings");
    out.clear();
    for (std::size_t i = 0; text_[pos] != ']'; ++i) {
      if (i == kMost) fail_length();
      levels_[depth_ - 1].index = i;
      read(pos, out.emplace_back());
      next_element(pos);
    }
    close(pos);
  }

 private:
  // An array being read: where it starts, its length, and the element at hand.
  struct Level {
    std::size_t start;
    std::size_t length;  // what it must hold, or at most (up_to)
    bool up_to;
    const char* elements;
    std::size_t index;
  };

  void open(std::size_t& pos, std::size_t length, bool up_to, const char* elements) {
    assert(depth_ < kMaxLevels);  // no member of the record is deeper
    levels_[depth_] = {pos, length, up_to, elements, 0};
    if (text_[pos] != '[') fail_length_here(levels_[depth_]);
    ++depth_;
    pos = skip_space(text_, pos + 1);
  }

  void next_element(std::size_t& pos) {
    pos = skip_space(text_, pos);
    if (text_[pos] == ',') pos = skip_space(text_, pos + 1);
  }

  void close(std::size_t& pos) {
    --depth_;
    ++pos;
  }

  // The array at hand does not hold what it must.
  [[noreturn]] void fail_length() {
    --depth_;
    fail_length_here(levels_[depth_]);
  }

  [[noreturn]] void fail_length_here(const Level& level) {
    fail(level.up_to ? "expected an array of at most " + std::to_string(level.length) + " " + level.elements
                     : "expected " + std::to_string(level.length) + " " + level.elements);
  }

  // Fails at the place at hand, unless an array around it (the outermost
  // first) is of the wrong length: that is then the failure.
  [[noreturn]] void fail(const std::string& what) {
    for (std::size_t d = 0; d < depth_; ++d) {
      const std::size_t count = element_count(levels_[d].start);
      if (levels_[d].up_to ? count > levels_[d].length : count != levels_[d].length) {
        depth_ = d;
        fail_here(levels_[d].up_to
                      ? "expected an array of at most " + std::to_string(levels_[d].length) + " " + levels_[d].elements
                      : "expected " + std::to_string(levels_[d].length) + " " + levels_[d].elements);
      }
    }
    fail_here(what);
  }

  [[noreturn]] void fail_here(const std::string& what) const {
    std::string path(member_);
    for (std::size_t d = 0; d < depth_; ++d) path += "[" + std::to_string(levels_[d].index) + "]";
    throw InputError(label_ + ": " + path + ": " + what);
  }

  std::size_t element_count(std::size_t start) const {
    std::size_t pos = skip_space(text_, start + 1);
    std::size_t count = 0;
    while (text_[pos] != ']') {
      ++count;
      pos = skip_space(text_, skip_value(text_, pos));
      if (text_[pos] == ',') pos = skip_space(text_, pos + 1);
    }
    return count;
  }

  template <class T>
  static const char* plural() {
    if constexpr (std::is_same_v<T, std::string>) {
      return "strings";
    } else if constexpr (std::is_same_v<T, int>) {
      return "integers";
    } else {
      return "arrays";
    }
  }

  static std::string character_at(std::size_t index, char32_t code_point) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code_point));
    return "character " + std::to_string(index) + " (U+" + hex + ")";
  }

  static constexpr std::size_t kMaxLevels = 4;
  std::string_view text_;
  std::string label_;
  std::string_view member_;
  std::array<Level, kMaxLevels> levels_{};
  std::size_t depth_ = 0;
};

// Whether a member's value in checked JSON text reads as a value of the
// record, as Reader reads it, without building what it reads: false where
// Reader would fail or read another value.
class Matcher {
 public:
  explicit Matcher(std::string_view text) : text_(text) {}

  bool match(std::size_t& pos, const std::string& expected) { return match_string(pos, expected, text_byte); }
  bool match_bytes(std::size_t& pos, const std::string& expected) { return match_string(pos, expected, raw_byte); }

  bool match(std::size_t& pos, int expected) {
    const std::size_t end = skip_value(text_, pos);
    int value = 0;
    if (integer_value(text_.substr(pos, end - pos), value) != nullptr || value != expected) return false;
    pos = end;
    return true;
  }

  template <class T, std::size_t N>
  bool match(std::size_t& pos, const std::array<T, N>& expected) {
    if (text_[pos] != '[') return false;
    pos = skip_space(text_, pos + 1);
    for (const T& element : expected) {
      if (text_[pos] == ']' || !match(pos, element)) return false;
      next_element(pos);
    }
    if (text_[pos] != ']') return false;
    ++pos;
    return true;
  }

  bool match_dictionary(std::size_t& pos, const std::vector<std::string>& expected) {
    if (expected.size() > static_cast<std::size_t>(kDictionarySize) || text_[pos] != '[') return false;
    pos = skip_space(text_, pos + 1);
    for (const std::string& entry : expected) {
      if (text_[pos] == ']' || !match(pos, entry)) return false;
      next_element(pos);
    }
    if (text_[pos] != ']') return false;
    ++pos;
    return true;
  }

 private:
  bool match_string(std::size_t& pos, std::string_view expected,
                    std::optional<char> (*next_byte)(std::string_view, std::size_t&, char32_t&)) {
    if (text_[pos] != '"') return false;
    ++pos;
    std::size_t matched = 0;
    while (text_[pos] != '"') {
      char32_t code_point = 0;
      const auto byte = next_byte(text_, pos, code_point);
      if (!byte || matched == expected.size() || expected[matched] != *byte) return false;
      ++matched;
    }
    ++pos;
    return matched == expected.size();
  }

  void next_element(std::size_t& pos) {
    pos = skip_space(text_, pos);
    if (text_[pos] == ',') pos = skip_space(text_, pos + 1);
  }

  std::string_view text_;
};

Json text_json(const std::string& text) { return base::cp437_to_utf8(text); }

Json bytes_json(const std::string& bytes) {
  std::string utf8;
  for (char c : bytes) base::append_utf8(utf8, static_cast<unsigned char>(c));
  return utf8;
}

Json value_json(const std::string& text) { return text_json(text); }
Json value_json(int value) { return value; }
template <class T, std::size_t N>
Json value_json(const std::array<T, N>& values) {
  Json out = Json::array();
  for (const auto& v : values) out.push_back(value_json(v));
  return out;
}

// What writing back changes in the text: bytes [begin, end) become `text`.
struct Edit {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

// A record's string as it is written: texts are CP437 written as Unicode,
// raw bytes one character U+0000 to U+00FF each.
enum class Characters { kText, kBytes };

// Appends one character of a string value as the JSON writer writes it.
void append_character(std::string& out, unsigned char byte, Characters characters) {
  append_json_character(out, characters == Characters::kText ? base::cp437_to_unicode(byte) : byte);
}

void append_string(std::string& out, std::string_view value, Characters characters) {
  out += '"';
  for (const char c : value) append_character(out, static_cast<unsigned char>(c), characters);
  out += '"';
}

// Rewrites the values of a member in the text where the record's value
// differs from the one read there: each changed string or integer in its
// place, the rest of the text (layout, line ends, the elements left as they
// were) as written.
class Splicer {
 public:
  Splicer(std::string_view text, std::vector<Edit>& edits) : text_(text), edits_(edits) {}

  // A changed string keeps the text of its first and last characters that
  // stay (escapes and graphic forms as written): a name cut at its start, a
  // number text with a part added.
  void splice(std::size_t& pos, const std::string& was, const std::string& now,
              Characters characters = Characters::kText) {
    const std::size_t end = skip_value(text_, pos);
    if (was != now) {
      starts_.clear();
      for (std::size_t at = pos + 1; at + 1 < end;) {
        starts_.push_back(at);
        next_string_character(text_, at);
      }
      starts_.push_back(end - 1);  // the closing quote
      assert(starts_.size() == was.size() + 1);  // one byte of the record each
      std::size_t same_start = 0;
      while (same_start < was.size() && same_start < now.size() && was[same_start] == now[same_start]) ++same_start;
      std::size_t same_end = 0;
      while (same_end < was.size() - same_start && same_end < now.size() - same_start &&
             was[was.size() - 1 - same_end] == now[now.size() - 1 - same_end]) {
        ++same_end;
      }
      std::string middle;
      for (std::size_t i = same_start; i < now.size() - same_end; ++i) {
        append_character(middle, static_cast<unsigned char>(now[i]), characters);
      }
      edits_.push_back({starts_[same_start], starts_[was.size() - same_end], std::move(middle)});
    }
    pos = end;
  }

  void splice(std::size_t& pos, int was, int now) {
    const std::size_t end = skip_value(text_, pos);
    if (was != now) edits_.push_back({pos, end, std::to_string(now)});
    pos = end;
  }

  template <class T, std::size_t N>
  void splice(std::size_t& pos, const std::array<T, N>& was, const std::array<T, N>& now) {
    if (was == now) {
      pos = skip_value(text_, pos);
      return;
    }
    pos = skip_space(text_, pos + 1);
    for (std::size_t i = 0; i < N; ++i) {
      splice(pos, was[i], now[i]);
      pos = skip_space(text_, pos);
      if (text_[pos] == ',') pos = skip_space(text_, pos + 1);
    }
    ++pos;
  }

  // A list of texts: element by element while it keeps its length, else
  // written anew in the layout of the list as written.
  void splice(std::size_t& pos, const std::vector<std::string>& was, const std::vector<std::string>& now) {
    const std::size_t start = pos;
    std::vector<TextSpan> elements;
    pos = skip_space(text_, pos + 1);
    while (text_[pos] != ']') {
      elements.push_back({pos, skip_value(text_, pos)});
      pos = skip_space(text_, elements.back().end);
      if (text_[pos] == ',') pos = skip_space(text_, pos + 1);
    }
    ++pos;
    if (was.size() == now.size()) {
      for (std::size_t i = 0; i < now.size(); ++i) {
        std::size_t at = elements[i].begin;
        splice(at, was[i], now[i]);
      }
      return;
    }
    const auto between = [&](std::size_t from, std::size_t to) { return text_.substr(from, to - from); };
    std::string open, separator = ", ", close;
    if (!elements.empty()) {
      open = between(start + 1, elements.front().begin);
      close = between(elements.back().end, pos - 1);
      if (elements.size() > 1) {
        separator = between(elements[0].end, elements[1].begin);
      } else if (!open.empty()) {
        separator = "," + open;
      }
    }
    std::string list = "[";
    for (std::size_t i = 0; i < now.size(); ++i) {
      list += i == 0 ? open : separator;
      if (i < was.size() && was[i] == now[i]) {
        list += between(elements[i].begin, elements[i].end);
      } else {
        append_string(list, now[i], Characters::kText);
      }
    }
    if (!now.empty()) list += close;
    list += ']';
    edits_.push_back({start, pos, std::move(list)});
  }

 private:
  std::string_view text_;
  std::vector<Edit>& edits_;
  std::vector<std::size_t> starts_;  // where each character of a string starts
};

// How the text lays its members out, for a member it is given: on lines of
// their own, indented, or all on one line.
struct Layout {
  bool lines = true;
  std::string line_end = "\n";
  std::string indent = "  ";            // of a member
  std::string unit = "  ";              // what each level within a member indents by
  std::string separator = ", ";         // between the elements of an array on one line
  std::string member_separator = ",\n  ";  // from a member's value to the next key
};

// Writes a value that the text lacks in its layout: an array of arrays one
// element a line (when the members are), an array of texts or integers on
// one line.
class LaidOutWriter {
 public:
  LaidOutWriter(const Layout& layout, std::string& out) : layout_(layout), out_(out) {}

  void write(const std::string& value, Characters characters = Characters::kText) {
    append_string(out_, value, characters);
  }
  void write(int value) { out_ += std::to_string(value); }

  template <class T, std::size_t N>
  void write(const std::array<T, N>& value, const std::string& indent) {
    constexpr bool kNested = !std::is_same_v<T, std::string> && !std::is_same_v<T, int>;
    out_ += '[';
    const std::string inner = indent + layout_.unit;
    for (std::size_t i = 0; i < N; ++i) {
      if (kNested && layout_.lines) {
        out_ += i == 0 ? layout_.line_end : "," + layout_.line_end;
        out_ += inner;
      } else if (i > 0) {
        out_ += layout_.separator;
      }
      if constexpr (kNested) {
        write(value[i], inner);
      } else {
        write(value[i]);
      }
    }
    if (kNested && layout_.lines) out_ += layout_.line_end + indent;
    out_ += ']';
  }
  template <class T>
  void write(const T& value, const std::string&) {
    write(value);
  }
  // A member's value.
  template <class T>
  void write_member(const T& value) {
    write(value, layout_.indent);
  }

 private:
  const Layout& layout_;
  std::string& out_;
};

// One member of the record file: how it is read into the record and how the
// record's value is written back.
struct Member {
  std::string_view name;
  void (*read)(Reader&, std::size_t& pos, HandOffRecord&);
  Json (*write)(const HandOffRecord&);  // for a record made in code
  bool (*same)(const HandOffRecord&, const HandOffRecord&);
  // The record's value written back over the value read at `pos`.
  void (*splice)(Splicer&, std::size_t& pos, const HandOffRecord& was, const HandOffRecord& now);
  // The record's value, for a text that lacks the member.
  void (*write_laid_out)(LaidOutWriter&, const HandOffRecord&);
  // Whether the value at `pos` reads as the record's.
  bool (*match)(Matcher&, std::size_t& pos, const HandOffRecord&);
};

constexpr const char* kDictionaryMember = "word_dictionary";

// A member read by its shape: texts (CP437 written as Unicode), integers and
// fixed-size tables of those.
template <auto Field>
constexpr Member plain(std::string_view name) {
  return {name,
          [](Reader& r, std::size_t& pos, HandOffRecord& rec) { r.read(pos, rec.*Field); },
          [](const HandOffRecord& rec) { return value_json(rec.*Field); },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.*Field == b.*Field; },
          [](Splicer& s, std::size_t& pos, const HandOffRecord& was, const HandOffRecord& now) {
            s.splice(pos, was.*Field, now.*Field);
          },
          [](LaidOutWriter& w, const HandOffRecord& rec) { w.write_member(rec.*Field); },
          [](Matcher& m, std::size_t& pos, const HandOffRecord& rec) { return m.match(pos, rec.*Field); }};
}

// A member of raw bytes, one character U+0000 to U+00FF each.
template <auto Field>
constexpr Member bytes(std::string_view name) {
  return {name,
          [](Reader& r, std::size_t& pos, HandOffRecord& rec) { r.read_bytes(pos, rec.*Field); },
          [](const HandOffRecord& rec) { return bytes_json(rec.*Field); },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.*Field == b.*Field; },
          [](Splicer& s, std::size_t& pos, const HandOffRecord& was, const HandOffRecord& now) {
            s.splice(pos, was.*Field, now.*Field, Characters::kBytes);
          },
          [](LaidOutWriter& w, const HandOffRecord& rec) { w.write(rec.*Field, Characters::kBytes); },
          [](Matcher& m, std::size_t& pos, const HandOffRecord& rec) { return m.match_bytes(pos, rec.*Field); }};
}

// The word dictionary: at most kDictionarySize texts.
constexpr Member dictionary(std::string_view name) {
  return {name,
          [](Reader& r, std::size_t& pos, HandOffRecord& rec) { r.read_dictionary(pos, rec.word_dictionary); },
          [](const HandOffRecord& rec) {
            Json out = Json::array();
            for (const auto& entry : rec.word_dictionary) out.push_back(text_json(entry));
            return out;
          },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.word_dictionary == b.word_dictionary; },
          [](Splicer& s, std::size_t& pos, const HandOffRecord& was, const HandOffRecord& now) {
            s.splice(pos, was.word_dictionary, now.word_dictionary);
          },
          nullptr,  // never added: a dictionary that did not come from the file is not written
          [](Matcher& m, std::size_t& pos, const HandOffRecord& rec) {
            return m.match_dictionary(pos, rec.word_dictionary);
          }};
}

using R = HandOffRecord;

// The record's members in the order of its fields.
constexpr Member kMembers[] = {
    plain<&R::number_table>("number_table"),
    plain<&R::repeat_exclusion>("repeat_exclusion"),
    plain<&R::heading_colour>("heading_colour"),
    plain<&R::frame_colour>("frame_colour"),
    plain<&R::text_colour>("text_colour"),
    plain<&R::prompt_colour>("prompt_colour"),
    plain<&R::page_length>("page_length"),
    plain<&R::top_margin>("top_margin"),
    bytes<&R::printer_start_codes>("printer_start_codes"),
    bytes<&R::printer_end_codes>("printer_end_codes"),
    plain<&R::person_names>("person_names"),
    plain<&R::returned>("returned"),
    plain<&R::extra_number>("extra_number"),
    plain<&R::main_number>("main_number"),
    plain<&R::paper_feed>("paper_feed"),
    plain<&R::output_device>("output_device"),
    plain<&R::caller_state>("caller_state"),
    plain<&R::letter_counts>("letter_counts"),
    plain<&R::report_names>("report_names"),
    dictionary(kDictionaryMember),
    plain<&R::birth_dates>("birth_dates"),
    plain<&R::abandoned>("abandoned"),
};
static_assert(std::size(kMembers) == kRecordMembers);

// The place of the member `name` in kMembers.
constexpr std::size_t member_index(std::string_view name) {
  std::size_t m = 0;
  while (m < std::size(kMembers) && kMembers[m].name != name) ++m;
  return m;
}
constexpr std::size_t kDictionaryIndex = member_index(kDictionaryMember);
static_assert(kDictionaryIndex < std::size(kMembers));

// For each member of the record, which of the object's members gives its
// value: the last with its name, or kNotInText.
std::array<std::size_t, kRecordMembers> member_places(std::string_view text, const ObjectText& object) {
  std::array<std::size_t, kRecordMembers> at{};
  at.fill(kNotInText);
  for (std::size_t i = 0; i < object.members.size(); ++i) {
    const TextSpan key = object.members[i].key;
    std::string_view name = text.substr(key.begin + 1, key.end - key.begin - 2);
    std::string decoded;
    if (name.find('\\') != std::string_view::npos) name = decoded = key_name(text.substr(key.begin, key.end - key.begin));
    for (std::size_t m = 0; m < std::size(kMembers); ++m) {
      if (name == kMembers[m].name) {
        at[m] = i;
        break;
      }
    }
  }
  return at;
}

// Reads the record from loaded.text: each member of the record from the
// last place the text gives it (a key that repeats takes its last value).
void parse_loaded_text(LoadedRecord& loaded, std::string_view file_label) {
  const std::string label(file_label);
  loaded.from_text = true;
  loaded.object = read_json_object(loaded.text, label);
  const std::string_view text = loaded.text;
  loaded.member_at = member_places(text, loaded.object);
  for (std::size_t m = 0; m < std::size(kMembers); ++m) {
    if (loaded.member_at[m] == kNotInText) continue;
    Reader reader(text, file_label, kMembers[m].name);
    std::size_t pos = loaded.object.members[loaded.member_at[m]].value.begin;
    kMembers[m].read(reader, pos, loaded.record);
  }
  loaded.dictionary_in_record = loaded.member_at[kDictionaryIndex] != kNotInText;
  loaded.as_read = loaded.record;
}

}  // namespace

LoadedRecord parse_record(std::string_view json_text, std::string_view file_label) {
  LoadedRecord loaded;
  loaded.text = json_text;
  parse_loaded_text(loaded, file_label);
  return loaded;
}

LoadedRecord read_record_file(const std::filesystem::path& path, RecordUse use) {
  const std::string label = path.string();
  base::FileBytes file;
  base::ReadOnlyFile opened;
  // The lock is taken on the file that is then read: one replaced between the
  // open and the lock (by a report that just handed back) is opened again.
  for (int tries = 0;; ++tries) {
    file = base::FileBytes();
    opened = base::open_regular_file(path, file);
    if (!opened.is_open() || use == RecordUse::kLook) break;
    if (::flock(opened.fd(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) throw InputError(label + " is in use by another report");
      throw InputError(label + ": cannot be locked: " + base::errno_text(errno));
    }
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && base::identity_of(now).inode == file.identity.inode &&
        base::identity_of(now).device == file.identity.device) {
      break;
    }
    if (tries == 10) throw InputError(label + ": replaced again and again while it was read");
  }
  if (opened.is_open()) base::read_open_file(opened, kMaxRecordBytes, file);
  if (file.error != 0) throw InputError(label + ": cannot read: " + base::errno_text(file.error));
  if (!file.fault.empty()) throw InputError(label + ": " + file.fault);
  if (file.cut()) {
    throw InputError(label + ": " + std::to_string(file.size) + " bytes, more than a record may hold (" +
                           std::to_string(kMaxRecordBytes) + ")");
  }
  LoadedRecord loaded;
  loaded.text = std::move(file.bytes);
  parse_loaded_text(loaded, label);
  loaded.read_from = file.identity;
  if (use == RecordUse::kReport) loaded.lock = std::make_shared<const base::ReadOnlyFile>(std::move(opened));
  return loaded;
}

bool same_place(const std::filesystem::path& target, const std::filesystem::path& read_path,
                const base::FileIdentity& read_from) {
  std::error_code error;
  auto place = [&](const std::filesystem::path& path) {
    return std::filesystem::absolute(base::resolve_links(path), error).lexically_normal();
  };
  if (place(target) == place(read_path)) return true;
  struct stat now {};
  return ::stat(target.c_str(), &now) == 0 && base::identity_of(now).device == read_from.device &&
         base::identity_of(now).inode == read_from.inode;
}

namespace {

// The layout of the members of the text's top-level object, from its last
// two members (or its only one and its opening brace).
Layout members_layout(std::string_view text, const ObjectText& object) {
  Layout layout;
  const auto between = [&](std::size_t from, std::size_t to) { return std::string(text.substr(from, to - from)); };
  const std::size_t count = object.members.size();
  const MemberText& last = object.members.back();
  layout.member_separator = count > 1 ? between(object.members[count - 2].value.end, last.key.begin)
                                      : "," + between(object.object.begin + 1, last.key.begin);
  const std::size_t line_end = layout.member_separator.rfind('\n');
  layout.lines = line_end != std::string::npos;
  if (layout.lines) {
    layout.line_end = line_end > 0 && layout.member_separator[line_end - 1] == '\r' ? "\r\n" : "\n";
    // The indentation is the whitespace of the key's line before it: a text
    // written comma-first puts the separator there too.
    layout.indent.clear();
    for (const char c : std::string_view(layout.member_separator).substr(line_end + 1)) {
      if (c == ' ' || c == '\t') layout.indent += c;
    }
    layout.unit = layout.indent.empty() ? "  " : layout.indent;
  }
  layout.separator = between(last.key.end, last.value.begin).ends_with(' ') ? ", " : ",";
  if (count == 1 && layout.member_separator == ",") layout.member_separator = layout.separator;  // {"only": 1}
  return layout;
}

// The record handed back in the text it was read from: see render_record.
std::string splice_record(const LoadedRecord& loaded, const HandOffRecord& record) {
  const std::string_view text = loaded.text;
  std::vector<Edit> edits;
  Splicer splicer(text, edits);
  std::vector<const Member*> added;
  const HandOffRecord empty;
  for (std::size_t m = 0; m < kRecordMembers; ++m) {
    const Member& member = kMembers[m];
    if (loaded.member_at[m] != kNotInText) {
      if (member.same(loaded.as_read, record)) continue;
      std::size_t pos = loaded.object.members[loaded.member_at[m]].value.begin;
      member.splice(splicer, pos, loaded.as_read, record);
    } else if (member.write_laid_out != nullptr && !member.same(record, empty)) {
      added.push_back(&member);
    }
  }
  if (!added.empty()) {
    // After the last member, as the others are laid out; into an empty
    // object, as a record made in code is.
    const ObjectText& object = loaded.object;
    Layout layout;
    std::string colon = ": ";
    Edit addition{object.object.begin + 1, object.object.end - 1, ""};
    if (!object.members.empty()) {
      const MemberText& last = object.members.back();
      layout = members_layout(text, object);
      colon = text.substr(last.key.end, last.value.begin - last.key.end);
      addition.begin = addition.end = last.value.end;
    }
    LaidOutWriter writer(layout, addition.text);
    for (std::size_t i = 0; i < added.size(); ++i) {
      addition.text += object.members.empty() && i == 0 ? "\n  " : layout.member_separator;
      append_json_string(addition.text, added[i]->name);
      addition.text += colon;
      added[i]->write_laid_out(writer, record);
    }
    if (object.members.empty()) addition.text += "\n";
    edits.push_back(std::move(addition));
  }
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::string out;
  std::size_t size = text.size();
  for (const Edit& edit : edits) size += edit.text.size();
  out.reserve(size);
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    out.append(text, copied, edit.begin - copied);
    out += edit.text;
    copied = edit.end;
  }
  out.append(text, copied);
  return out;
}

// The record handed back as a text that lacks members it has not read.
std::string fresh_record(const HandOffRecord& record) {
  // Its members that are not empty, indented by 2.
  Json out = Json::object();
  const HandOffRecord empty;
  for (const Member& member : kMembers) {
    if (member.write_laid_out != nullptr && !member.same(record, empty)) out[std::string(member.name)] = member.write(record);
  }
  return out.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
}

// The text handed back must read as the record it hands back (the word
// dictionary only where the text carries it), or it is not handed back at all.
// Whether `text` reads back as `record`, found in one pass over its members
// without reading a second record: false where check_reads_back would
// refuse it (and perhaps elsewhere; that check then decides).
bool reads_back_as(std::string_view text, const HandOffRecord& record, bool dictionary_written) {
  ObjectText object;
  try {
    object = read_json_object(text, "the record handed back");
  } catch (const InputError&) {
    return false;
  }
  const auto at = member_places(text, object);
  Matcher matcher(text);
  std::optional<HandOffRecord> empty;  // what a member the text lacks reads as
  for (std::size_t m = 0; m < kRecordMembers; ++m) {
    if (m == kDictionaryIndex && !dictionary_written) {
      if (at[m] != kNotInText) return false;  // not one a record hands back
      continue;
    }
    if (at[m] == kNotInText) {
      if (!empty) empty.emplace();
      if (!kMembers[m].same(*empty, record)) return false;
      continue;
    }
    std::size_t pos = object.members[at[m]].value.begin;
    if (!kMembers[m].match(matcher, pos, record)) return false;
  }
  return true;
}

void check_reads_back(const std::string& text, const LoadedRecord& loaded, const HandOffRecord& record) {
  const bool dictionary_written = loaded.from_text && loaded.member_at[kDictionaryIndex] != kNotInText;
  if (reads_back_as(text, record, dictionary_written)) return;
  // Read again to tell why.
  LoadedRecord again;
  try {
    again = parse_record(text, "the record handed back");
  } catch (const InputError& e) {
    throw RunError(std::string("cannot hand the record back: its text would not read back: ") + e.what());
  }
  for (std::size_t m = 0; m < kRecordMembers; ++m) {
    if (m == kDictionaryIndex && !dictionary_written) continue;
    if (!kMembers[m].same(again.record, record)) {
      throw RunError("cannot hand the record back: its text would read back with another " +
                     std::string(kMembers[m].name));
    }
  }
}

}  // namespace

std::string render_record(const LoadedRecord& loaded, const HandOffRecord& record) {
  std::string text = loaded.from_text ? splice_record(loaded, record) : fresh_record(record);
  check_reads_back(text, loaded, record);
  return text;
}

void write_record_file(const std::filesystem::path& path, std::string_view content,
                       const base::FileIdentity* unchanged_since) {
  base::ReplaceOptions options;
  options.links = base::Links::kFollowed;
  if (unchanged_since) options.unchanged_since = *unchanged_since;
  base::replace_file(path, content, options);
}

void check_record_target(const std::filesystem::path& path) {
  base::check_replace_target(path, base::Links::kFollowed);
}

}  // namespace affinity::record
