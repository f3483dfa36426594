// Placeholder filling on arbitrary lines and names. Input: one byte whose low
// bit picks the name set (offset 0 or 4), then eight names and the line,
// separated by newlines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textbase/decode.h"

namespace affinity {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int name_set_offset = (data[0] & 1) ? 4 : 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  textbase::PlaceholderValues values;
  for (std::string& value : values) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;
    value = std::string(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  const std::string filled = textbase::fill_placeholders(rest, values, name_set_offset);
  // Also through the raw-line path, with the line taken as coded bytes.
  const textbase::Dictionary dictionary = {"", "", "", "", "", "", "", "", " and ", ", "};
  (void)textbase::decode_raw_line(rest, dictionary, values, name_set_offset);
  (void)filled;
  return 0;
}

}  // namespace affinity
