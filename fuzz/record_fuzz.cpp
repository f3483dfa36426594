// The record file reader on arbitrary bytes: a record that parses must render,
// and the rendered record must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "affinity/errors.h"
#include "record/record_file.h"

namespace affinity {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  record::LoadedRecord loaded;
  try {
    loaded = record::parse_record(text, "fuzz.json");
  } catch (const InputError&) {
    return 0;
  }
  const std::string rendered = record::render_record(loaded, loaded.record);
  record::LoadedRecord again;
  try {
    again = record::parse_record(rendered, "rendered.json");
  } catch (const InputError& e) {
    std::fprintf(stderr, "the rendered record does not read back: %s\n%s\n", e.what(), rendered.c_str());
    std::abort();
  }
  if (record::render_record(again, again.record) != rendered) {
    std::fprintf(stderr, "rendering the rendered record changes it:\n%s\n", rendered.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace affinity
