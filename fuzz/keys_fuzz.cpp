// The key script reader on arbitrary text, then a key script console fed by it:
// polls and blocking reads until the script is spent or refused.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "affinity/errors.h"
#include "affinity/key_script_console.h"
#include "console/key_script.h"

namespace affinity {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  try {
    (void)console::parse_key_script(script);
  } catch (const InputError&) {
    return 0;
  }
  KeyScriptConsole backend{std::string(script)};
  backend.acquire();
  ScreenModel model;
  // Every round takes at least one token or ends, so this bound is never reached.
  const std::size_t rounds = backend.keys_left() + 2;
  for (std::size_t round = 0; round < rounds; ++round) {
    const std::size_t before = backend.keys_left();
    if (const auto polled = backend.poll_key()) {
      if (*polled < 1 || *polled > 255) std::abort();
      continue;
    }
    try {
      const int code = backend.wait_key(model);
      if (code < 1 || code > 255) std::abort();
    } catch (const KeyScriptExhausted&) {
      return 0;
    } catch (const InputError&) {
      return 0;  // a KEY@N token met by a blocking read
    }
    if (backend.keys_left() >= before) {
      std::fprintf(stderr, "a blocking read took no token\n");
      std::abort();
    }
  }
  std::fprintf(stderr, "the script never ran out\n");
  std::abort();
}

}  // namespace affinity
