#include "record/record_file.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "base/cp437.h"
#include "affinity/errors.h"
#include "base/file_bytes.h"
#include "base/file_descriptor.h"
#include "base/file_replace.h"
#include "record/json_document.h"

namespace affinity::record {
namespace {

using Json = nlohmann::ordered_json;

// Reads one member's value from checked JSON text straight into its field of
// the record. Every failure names the file and the member path, such as
// "record.json: number_table[1][0][4]: expected 4 strings", and is the one a
// check of the whole value first would find: each array's length is checked
// before its elements, the elements in order.
class Reader {
 public:
  Reader(std::string_view text, std::string_view file_label, const char* member)
      : text_(text), label_(file_label), member_(member) {}

  // A text: CP437 written as Unicode.
  void read(std::size_t& pos, std::string& out) {
    if (text_[pos] != '"') fail("expected a string");
    out.clear();
    ++pos;
    for (std::size_t index = 1; text_[pos] != '"'; ++index) {
      const char c = text_[pos];
      if (c >= 0x20 && c < 0x7F && c != '\\') {  // the common case: printable ASCII
        out += c;
        ++pos;
        continue;
      }
      const char32_t code_point = next_string_character(text_, pos);
      const auto byte = base::unicode_to_cp437(code_point);
      if (!byte) fail(character_at(index, code_point) + " is not in CP437");
      out += static_cast<char>(*byte);
    }
    ++pos;
  }

  // Raw bytes: each character U+0000 to U+00FF is the byte of that number.
  void read_bytes(std::size_t& pos, std::string& out) {
    if (text_[pos] != '"') fail("expected a string");
    out.clear();
    ++pos;
    for (std::size_t index = 1; text_[pos] != '"'; ++index) {
      const char32_t code_point = next_string_character(text_, pos);
      if (code_point > 0xFF) fail(character_at(index, code_point) + " is not a byte (U+0000 to U+00FF)");
      out += static_cast<char>(static_cast<unsigned char>(code_point));
    }
    ++pos;
  }

  // An integer as the JSON reader takes one: a number without fraction or
  // exponent, within 64 bits (a longer one is read as a fraction).
  void read(std::size_t& pos, int& out) {
    const std::size_t end = skip_value(text_, pos);
    const std::string_view number = text_.substr(pos, end - pos);
    const bool negative = number.starts_with('-');
    if (number.empty() || !(negative || (number[0] >= '0' && number[0] <= '9')) ||
        number.find_first_of(".eE") != std::string_view::npos) {
      fail("expected an integer");
    }
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : ~std::uint64_t{0};
    std::uint64_t magnitude = 0;
    for (const char digit : number.substr(negative ? 1 : 0)) {
      const auto d = static_cast<std::uint64_t>(digit - '0');
      if (magnitude > (limit - d) / 10) fail("expected an integer");
      magnitude = magnitude * 10 + d;
    }
    if (magnitude > (negative ? std::uint64_t{1} << 31 : std::uint64_t{INT_MAX})) fail("integer out of range");
    out = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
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
    std::string path = member_;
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
  const char* member_;
  std::array<Level, kMaxLevels> levels_{};
  std::size_t depth_ = 0;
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

// One member of the record file: how it is read into the record and how the
// record's value is written back.
struct Member {
  const char* name;
  void (*read)(Reader&, std::size_t& pos, HandOffRecord&);
  Json (*write)(const HandOffRecord&);
  bool (*same)(const HandOffRecord&, const HandOffRecord&);
};

constexpr const char* kDictionaryMember = "word_dictionary";

// A member read by its shape: texts (CP437 written as Unicode), integers and
// fixed-size tables of those.
template <auto Field>
constexpr Member plain(const char* name) {
  return {name,
          [](Reader& r, std::size_t& pos, HandOffRecord& rec) { r.read(pos, rec.*Field); },
          [](const HandOffRecord& rec) { return value_json(rec.*Field); },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.*Field == b.*Field; }};
}

// A member of raw bytes, one character U+0000 to U+00FF each.
template <auto Field>
constexpr Member bytes(const char* name) {
  return {name,
          [](Reader& r, std::size_t& pos, HandOffRecord& rec) { r.read_bytes(pos, rec.*Field); },
          [](const HandOffRecord& rec) { return bytes_json(rec.*Field); },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.*Field == b.*Field; }};
}

// The word dictionary: at most kDictionarySize texts.
constexpr Member dictionary(const char* name) {
  return {name,
          [](Reader& r, std::size_t& pos, HandOffRecord& rec) { r.read_dictionary(pos, rec.word_dictionary); },
          [](const HandOffRecord& rec) {
            Json out = Json::array();
            for (const auto& entry : rec.word_dictionary) out.push_back(text_json(entry));
            return out;
          },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.word_dictionary == b.word_dictionary; }};
}

using R = HandOffRecord;

// The record's members in the order of its fields.
const Member kMembers[] = {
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
constexpr std::size_t kDictionaryIndex = 19;  // word_dictionary

// The value to write back: `given` (as the file wrote it) where the module's
// value equals the value read from it, table element by table element.
Json keep_as_written(Json given, const Json& as_read, Json value) {
  if (value == as_read) return given;
  if (value.is_array() && as_read.is_array() && given.is_array() && value.size() == as_read.size() &&
      value.size() == given.size()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      value[i] = keep_as_written(std::move(given[i]), as_read[i], std::move(value[i]));
    }
  }
  return value;
}

// Reads the record from loaded.text: each member of the record from the
// last place the text gives it (a key that repeats takes its last value).
void parse_loaded_text(LoadedRecord& loaded, std::string_view file_label) {
  const std::string label(file_label);
  loaded.from_text = true;
  loaded.object = read_json_object(loaded.text, label);
  loaded.member_at.fill(kNotInText);
  const std::string_view text = loaded.text;
  for (std::size_t i = 0; i < loaded.object.members.size(); ++i) {
    const TextSpan key = loaded.object.members[i].key;
    std::string_view name = text.substr(key.begin + 1, key.end - key.begin - 2);
    std::string decoded;
    if (name.find('\\') != std::string_view::npos) name = decoded = key_name(text.substr(key.begin, key.end - key.begin));
    for (std::size_t m = 0; m < std::size(kMembers); ++m) {
      if (name == kMembers[m].name) loaded.member_at[m] = i;
    }
  }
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

namespace {

// Members the module does not know are the calling program's: their numbers
// come back as the file wrote them.
bool is_callers_member(std::string_view name) {
  for (const Member& member : kMembers) {
    if (name == member.name) return false;
  }
  return true;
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

std::string render_record(const LoadedRecord& loaded, const HandOffRecord& record) {
  std::size_t numbers_as_written = 0;
  Json out = loaded.from_text ? parse_json_document(loaded.text, "record", is_callers_member, numbers_as_written)
                              : Json::object();
  const HandOffRecord empty;
  for (const Member& member : kMembers) {
    const bool dictionary = std::string_view(member.name) == kDictionaryMember;
    if (out.contains(member.name)) {
      if (member.same(loaded.as_read, record)) continue;  // unchanged: as the file wrote it
      // A value the module left as it was comes back as the file wrote it: a
      // text may use the graphic form of a control character, such as U+263A
      // for the byte 1, which would otherwise come back as U+0001.
      Json& given = out[member.name];
      given = keep_as_written(std::move(given), member.write(loaded.as_read), member.write(record));
    } else if (!dictionary) {
      if (!member.same(record, empty)) out[member.name] = member.write(record);
    }
  }
  return dump_json_document(out, 2, numbers_as_written) + "\n";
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
