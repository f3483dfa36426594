#include "record/record_file.h"

#include <sys/file.h>
#include <sys/stat.h>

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

// Checks one JSON value against its place in the record and converts it.
// Every failure names the file and the member path, such as
// "record.json: number_table[1][0][4]: expected 4 strings".
class Reader {
 public:
  explicit Reader(std::string_view file_label) : label_(file_label) {}

  [[noreturn]] void fail(const std::string& path, const std::string& what) const {
    throw InputError(label_ + ": " + path + ": " + what);
  }

  // A text: CP437 written as Unicode.
  void read(const Json& j, const std::string& path, std::string& out) const {
    if (!j.is_string()) fail(path, "expected a string");
    const auto& utf8 = j.get_ref<const std::string&>();
    out.clear();
    out.reserve(utf8.size());
    std::size_t pos = 0;
    for (std::size_t index = 1; pos < utf8.size(); ++index) {
      const auto code_point = base::next_utf8(utf8, pos);
      if (!code_point) fail(path, "character " + std::to_string(index) + " is not valid UTF-8");
      const auto byte = base::unicode_to_cp437(*code_point);
      if (!byte) fail(path, character_at(index, *code_point) + " is not in CP437");
      out += static_cast<char>(*byte);
    }
  }

  // Raw bytes: each character U+0000 to U+00FF is the byte of that number.
  void read_bytes(const Json& j, const std::string& path, std::string& out) const {
    if (!j.is_string()) fail(path, "expected a string");
    const auto& utf8 = j.get_ref<const std::string&>();
    out.clear();
    std::size_t pos = 0;
    for (std::size_t index = 1; pos < utf8.size(); ++index) {
      const auto code_point = base::next_utf8(utf8, pos);
      if (!code_point) fail(path, "character " + std::to_string(index) + " is not valid UTF-8");
      if (*code_point > 0xFF) fail(path, character_at(index, *code_point) + " is not a byte (U+0000 to U+00FF)");
      out += static_cast<char>(static_cast<unsigned char>(*code_point));
    }
  }

  void read(const Json& j, const std::string& path, int& out) const {
    if (!j.is_number_integer()) fail(path, "expected an integer");
    if (j.is_number_unsigned()) {
      const auto value = j.get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(INT_MAX)) fail(path, "integer out of range");
      out = static_cast<int>(value);
    } else {
      const auto value = j.get<std::int64_t>();
      if (value < INT_MIN || value > INT_MAX) fail(path, "integer out of range");
      out = static_cast<int>(value);
    }
  }

  template <class T, std::size_t N>
  void read(const Json& j, const std::string& path, std::array<T, N>& out) const {
    if (!j.is_array() || j.size() != N) fail(path, "expected " + std::to_string(N) + " " + plural<T>());
    std::string element = path;  // path[i], built in one buffer
    for (std::size_t i = 0; i < N; ++i) {
      element.resize(path.size());
      element += '[';
      element += std::to_string(i);
      element += ']';
      read(j[i], element, out[i]);
    }
  }

  void read_dictionary(const Json& j, const std::string& path, std::vector<std::string>& out) const {
    if (!j.is_array() || j.size() > static_cast<std::size_t>(kDictionarySize))
      fail(path, "expected an array of at most " + std::to_string(kDictionarySize) + " strings");
    out.assign(j.size(), std::string());
    std::string element = path;
    for (std::size_t i = 0; i < j.size(); ++i) {
      element.resize(path.size());
      element += '[';
      element += std::to_string(i);
      element += ']';
      read(j[i], element, out[i]);
    }
  }

 private:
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

  std::string label_;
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
  void (*read)(const Reader&, const Json&, const std::string& path, HandOffRecord&);
  Json (*write)(const HandOffRecord&);
  bool (*same)(const HandOffRecord&, const HandOffRecord&);
};

constexpr const char* kDictionaryMember = "word_dictionary";

// A member read by its shape: texts (CP437 written as Unicode), integers and
// fixed-size tables of those.
template <auto Field>
constexpr Member plain(const char* name) {
  return {name,
          [](const Reader& r, const Json& j, const std::string& path, HandOffRecord& rec) {
            r.read(j, path, rec.*Field);
          },
          [](const HandOffRecord& rec) { return value_json(rec.*Field); },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.*Field == b.*Field; }};
}

// A member of raw bytes, one character U+0000 to U+00FF each.
template <auto Field>
constexpr Member bytes(const char* name) {
  return {name,
          [](const Reader& r, const Json& j, const std::string& path, HandOffRecord& rec) {
            r.read_bytes(j, path, rec.*Field);
          },
          [](const HandOffRecord& rec) { return bytes_json(rec.*Field); },
          [](const HandOffRecord& a, const HandOffRecord& b) { return a.*Field == b.*Field; }};
}

// The word dictionary: at most kDictionarySize texts.
constexpr Member dictionary(const char* name) {
  return {name,
          [](const Reader& r, const Json& j, const std::string& path, HandOffRecord& rec) {
            r.read_dictionary(j, path, rec.word_dictionary);
          },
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
  const std::string label(file_label);
  LoadedRecord loaded;
  loaded.document = parse_json_document(json_text, label, is_callers_member, loaded.numbers_as_written);
  if (!loaded.document.is_object()) throw InputError(label + ": expected an object at the top level");

  const Reader reader(file_label);
  for (const Member& member : kMembers) {
    const auto it = loaded.document.find(member.name);
    if (it == loaded.document.end()) {
      continue;
    }
    member.read(reader, *it, member.name, loaded.record);
  }
  loaded.dictionary_in_record = loaded.document.contains(kDictionaryMember);
  loaded.as_read = loaded.record;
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
  LoadedRecord loaded = parse_record(file.bytes, label);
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
  Json out = loaded.document.is_object() ? loaded.document : Json::object();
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
  return dump_json_document(out, 2, loaded.numbers_as_written) + "\n";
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
