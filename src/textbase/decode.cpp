// Stand-in; the decoder replaces it.
#include "textbase/decode.h"

namespace textbase {

DecodedLine decode_line(TextBase&, int, const Dictionary&, char marker) { return {"", std::string(1, marker), 0}; }
std::string decode_raw_line(std::string_view, const Dictionary&, const PlaceholderValues&, int) { return {}; }
std::string fill_placeholders(std::string_view line, const PlaceholderValues&, int) { return std::string(line); }

}  // namespace textbase
