// The record file reader on arbitrary bytes: a record that parses must render,
// and the rendered record must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "control/record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  control::LoadedRecord loaded;
  try {
    loaded = control::parse_record(text, "fuzz.json");
  } catch (const base::InputError&) {
    return 0;
  }
  const std::string rendered = control::render_record(loaded, loaded.record);
  control::LoadedRecord again;
  try {
    again = control::parse_record(rendered, "rendered.json");
  } catch (const base::InputError& e) {
    std::fprintf(stderr, "the rendered record does not read back: %s\n%s\n", e.what(), rendered.c_str());
    std::abort();
  }
  if (control::render_record(again, again.record) != rendered) {
    std::fprintf(stderr, "rendering the rendered record changes it:\n%s\n", rendered.c_str());
    std::abort();
  }
  return 0;
}
