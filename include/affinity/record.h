#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The hand-off record: what a calling program hands to the report module and
// takes back from it, and its JSON form (docs/record.md).
namespace affinity {

constexpr int kPersons = 2;
constexpr int kNameVariants = 2;     // birth, current (the record holds no combined)
constexpr int kNumberRows = 7;       // rows 0-3 companions, 4 core numbers, 5 family, 6 master
constexpr int kCorePositions = 4;
constexpr int kCoreRow = 4;
constexpr int kFamilyMarkerRow = 5;
constexpr int kMasterMarkerRow = 6;
constexpr int kDictionarySize = 2138;  // entries 0 to 2137

using NumberTable = std::array<
    std::array<std::array<std::array<std::string, kCorePositions>, kNumberRows>, kNameVariants>,
    kPersons>;

// The values the calling program hands to the module and takes back. Fields
// stand in the order of the record; every text is CP437 bytes.
struct HandOffRecord {
  NumberTable number_table;                            // [person][variant][row][position]
  std::array<std::array<int, 2>, kPersons> repeat_exclusion{};
  int heading_colour = 0;
  int frame_colour = 0;
  int text_colour = 0;
  int prompt_colour = 0;
  std::string page_length;                             // number text
  std::string top_margin;                              // number text
  std::string printer_start_codes;                     // raw bytes
  std::string printer_end_codes;                       // raw bytes
  std::array<std::array<std::string, 2>, kPersons> person_names;  // [person][birth/current]
  int returned = 0;
  std::array<int, kPersons> extra_number{};
  std::array<std::string, kPersons> main_number;       // number texts
  std::string paper_feed;
  std::string output_device;                           // "S", "P" or "F"
  std::string caller_state;
  std::array<std::array<int, 9>, kPersons> letter_counts{};  // [person][digit - 1]
  std::array<std::string, kPersons> report_names;
  std::vector<std::string> word_dictionary;            // entry i; at most kDictionarySize
  std::array<std::string, kPersons> birth_dates;       // MM-DD-YYYY
  int abandoned = 0;

  // The count for digit value d (1 to 9) of person p.
  int letter_count(int p, int d) const { return letter_counts[p][d - 1]; }
  // Core number k of person p, name variant v.
  const std::string& core_number(int p, int v, int k) const { return number_table[p][v][kCoreRow][k]; }
};

// A CP437 text of the record (a name, a passage line) as UTF-8: each byte
// its Unicode character, bytes below 128 as they are.
std::string cp437_to_utf8(std::string_view text);

// A hand-off record together with the JSON text it was read from, so that it
// is written back as that text: byte for byte but for the values the module
// (or the caller) changed, each rewritten in its place in the text's layout;
// members the text lacked follow its last member when their value is not
// empty, and a word dictionary that did not come from the text is not written.
// A file the module read, as it was read: its path, and the file that was
// (device and inode, links followed).
struct FileRead {
  std::filesystem::path path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

class RecordDocument {
 public:
  // A record made in code, with no document behind it.
  explicit RecordDocument(HandOffRecord record = {});

  // Reads and checks a record file (UTF-8 JSON). Throws InputError naming the
  // file and the member, for example
  // "record.json: number_table[1][0][4]: expected 4 strings".
  static RecordDocument read_file(const std::filesystem::path& path);
  // The same for a report on the file: the document (and every copy) holds an
  // advisory lock on the file until it goes, so a second report on the same
  // record is refused, InputError "PATH is in use by another report". The
  // lock goes with the process too; none is ever left behind.
  static RecordDocument read_file_for_report(const std::filesystem::path& path);
  // The same for JSON text; `label` names it in error messages.
  static RecordDocument parse(std::string_view json_text, std::string_view label);

  HandOffRecord& record();
  const HandOffRecord& record() const;
  // What names the record in error messages: the file's path, the label
  // given to parse(), or "record" for a record made in code.
  const std::string& label() const;
  // The document held a word_dictionary member. Else the report takes the
  // text base's dictionary, and the record's is not written back.
  bool dictionary_in_document() const;
  // The file the document was read from (read_file, read_file_for_report);
  // nothing for a text parsed or a record made in code.
  std::optional<FileRead> file_read() const;

  // The record as JSON text: the text read (parse, read_file) with the
  // changed values in place (docs/record.md, "What comes back"); for a record
  // made in code, its members that are not empty, indented by 2, ending in a
  // line end. The text is read back before it is given: one that would not
  // read as the record held (a fault of this module) throws RunError instead.
  std::string to_json() const;
  // Replaces the file atomically with to_json(): a temporary file in the same
  // folder, flushed to disk, renamed over `path`, with the old file's mode,
  // owner and group. A chain of symbolic links is written through to its end
  // and every link stays a link. A path that is not a regular file (a device,
  // a pipe) is written to directly. The file the document was read from is
  // not written when someone else changed it since (device, inode, size,
  // modification time): their change is kept. Throws RunError; the old file
  // is then left as it was.
  void write_file(const std::filesystem::path& path) const;
  // Refuses, before anything is shown, a `path` that write_file could not
  // replace as it is: a folder, a file in a folder that is missing or that
  // the user cannot write (links followed to the end of their chain), another
  // user's file in a sticky folder, a file whose owner or group the
  // replacement would change. Throws InputError naming the path.
  static void check_write_target(const std::filesystem::path& path);

  ~RecordDocument();
  RecordDocument(RecordDocument&&) noexcept;
  RecordDocument& operator=(RecordDocument&&) noexcept;
  RecordDocument(const RecordDocument&);
  RecordDocument& operator=(const RecordDocument&);

 private:
  struct Loaded;
  explicit RecordDocument(std::unique_ptr<Loaded> loaded);
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace affinity
