#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "textbase/decode.h"
#include "textbase/format.h"
#include "textbase/source_format.h"

// What a passage line does on the screen that its author may not expect.
// Nothing here is a fault: the report shows such lines as described.
namespace affinity::textbase {

struct LineWarning {
  std::size_t line = 0;    // index into the passage's lines
  std::size_t column = 0;  // from 1, in the line as stored
  std::string message;
};

// The warnings of one passage's lines (CP437, as stored, placeholders as
// written), in line order:
// - a line longer than 73 characters (names as wide as their placeholders):
//   it is cut at screen column 79; a line beginning with "X" is joined to the
//   next, and a joined line longer than 73 characters is cut the same way;
// - a placeholder "/1" to "/8" that filling leaves as written: filling stops
//   after the first placeholder at position 60 or later.
std::vector<LineWarning> passage_warnings(const std::vector<std::string>& lines);

// The warnings of every passage of a source, one text each:
// "NAME:LINE:COLUMN: warning: ..." with the line and column in the source file.
std::vector<std::string> source_warnings(const SourceFile& source);

// The warnings of every passage of `dir`/<stem>.INX/.NTX decoded with
// `dictionary`, one text each: "DIR/STEM.NTX: warning: entry 3 \"22T\": line 2,
// column 74: ...". Give it only a base that the check found sound.
std::vector<std::string> base_warnings(const std::filesystem::path& dir, std::string_view stem,
                                       const Dictionary& dictionary);

}  // namespace affinity::textbase
