/*
 * Finds the passage lines that the screen cuts and the placeholders that filling leaves, and words
 * each as a warning. It runs the shared filling and joining code on the lines rather than
 * repeating their rules. The finding is done one passage at a time, with positions inside the
 * passage; one caller turns these into lines and columns of a source file, the other into entry
 * and line numbers of a decoded base.
 */
#include "textbase/line_warnings.h"

#include "base/cp437.h"
#include "textbase/text_base.h"

namespace affinity::textbase {
namespace {

constexpr char kStandIn = '\x01';  // a character no placeholder and no "/" is

// Digits 1 to 8 are those with a value at name set offset 0, so "/0" and "/9" are not reported.
bool placeholder_at(std::string_view line, std::size_t i) {
  return line[i] == kPlaceholderMark && i + 1 < line.size() && line[i + 1] >= '1' && line[i + 1] <= '8';
}

// Fills the line the way the report does, with stand-ins as wide as the
// placeholders, so positions stay; what is left is what the report leaves.
void add_unfilled(std::string_view line, std::size_t index, std::vector<LineWarning>& out) {
  PlaceholderValues stand_ins;
  for (std::size_t i = 0; i < stand_ins.size(); ++i) {
    stand_ins[i] = std::string(placeholder_width(static_cast<int>(i) + 1), kStandIn);
  }
  const std::string filled = fill_placeholders(line, stand_ins, 0);
  std::size_t first_filled_late = 0;
  for (std::size_t i = 0; i < filled.size() && i < line.size(); ++i) {
    // With "/1xxxxxx" at index 59 this becomes 60, and a "/2xxxxxx" after it is reported with that
    // position.
    if (filled[i] == kStandIn && line[i] == kPlaceholderMark && i >= kLastFillStart && first_filled_late == 0) {
      first_filled_late = i + 1;
    }
    if (!placeholder_at(filled, i)) continue;
    std::string message = "placeholder \"" + std::string(filled.substr(i, 2)) + "\" is left as written";
    if (first_filled_late != 0) {
      message += ": filling stops after the one at position " + std::to_string(first_filled_late);
    }
    out.push_back({index, i + 1, message});
  }
}

}  // namespace

std::vector<LineWarning> passage_warnings(const std::vector<std::string>& lines) {
  std::vector<LineWarning> out;
  // Starts empty for each passage, so a line held at the end of one is not carried into the next.
  LineJoin join;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    add_unfilled(line, index, out);
    const JoinedLine joined = join_line(join, line);
    if (joined.cut) {
      // The held text takes the first held_size characters: with 70 held, 73 - 70 + 1 makes column
      // 4 the first one lost. With 73 or more held the whole line is lost, hence column 1, and the
      // unsigned subtraction cannot wrap.
      out.push_back({index, joined.held_size >= kScreenLineWidth ? 1 : kScreenLineWidth - joined.held_size + 1,
                     "joined to the line before, the line passes " + std::to_string(kScreenLineWidth) +
                         " characters and is cut there"});
    } else if (!joined.held && joined.text.size() > kScreenLineWidth) {
      // A held line gets no warning here, as its length counts once it is joined to the next.
      out.push_back({index, kScreenLineWidth + 1,
                     "text past screen column 79 (" + std::to_string(joined.text.size()) + " characters, " +
                         std::to_string(kScreenLineWidth) + " fit) is cut there on the screen"});
    }
  }
  return out;
}

std::vector<std::string> source_warnings(const SourceFile& source) {
  std::vector<std::string> out;
  for (const SourcePassage& passage : source.passages) {
    for (const LineWarning& warning : passage_warnings(passage.lines)) {
      const std::string& line = passage.lines[warning.line];
      // A line beginning with "@", "#" or a backslash stands after a backslash in the source.
      const bool escaped = !line.empty() && (line[0] == '@' || line[0] == '#' || line[0] == '\\');
      // The backslash shifts the text by one, so stored column 74 of an escaped line is column 75
      // in the source.
      out.push_back(source.name + ":" + std::to_string(passage.line_numbers[warning.line]) + ":" +
                    std::to_string(warning.column + (escaped ? 1 : 0)) + ": warning: " + warning.message);
    }
  }
  return out;
}

std::vector<std::string> base_warnings(const std::filesystem::path& dir, std::string_view stem,
                                       const Dictionary& dictionary) {
  std::vector<std::string> out;
  const std::string base_name(stem);
  const std::string text_name = (dir / (base_name + ".NTX")).string();
  TextBase base(dir);
  base.find_passage(base_name, "");  // loads the base
  // Left in index order, so that the entry numbers below match places in the index, counted from 1
  // after its header.
  const std::vector<IndexEntry> entries = base.index().entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& entry = entries[i];
    for (const LineWarning& warning : passage_warnings(passage_lines(base, {entry.first_record, entry.last_record}, dictionary))) {
      out.push_back(text_name + ": warning: entry " + std::to_string(i + 1) + " \"" +
                    base::cp437_to_utf8(key_text(entry.key)) + "\": line " + std::to_string(warning.line + 1) +
                    ", column " + std::to_string(warning.column) + ": " + warning.message);
    }
  }
  return out;
}

}  // namespace affinity::textbase
