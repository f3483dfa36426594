// Stand-in; the record file reader replaces it.
#include "control/record_file.h"

#include "control/errors.h"

namespace control {

LoadedRecord parse_record(std::string_view, std::string_view file_label) {
  throw InputError(std::string(file_label) + ": record reader not built yet");
}
// The path is not opened here and serves only as the label in parse_record's InputError, so a file
// that does not exist gives the same message.
LoadedRecord read_record_file(const std::filesystem::path& path) { return parse_record("", path.string()); }
std::string render_record(const LoadedRecord&, const HandOffRecord&) { return {}; }
void write_file_atomically(const std::filesystem::path&, std::string_view) {}

}  // namespace control
