// A brand file's text or a logo's bytes, from a fuzzed input: the first
// byte picks which. A brand file gives a brand or one InputError; a logo's
// bytes give a logo of a size, which then draws, or a fault that says why.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "affinity/errors.h"
#include "brand/brand.h"

namespace affinity {
namespace {

// The sample brand's folder, where a brand file's "logo.svg" is found.
const std::string kFolder = (std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/brand").string();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    try {
      const Brand brand = brand::load_text(bytes, "brand.json", kFolder);
      if (brand.name.empty()) std::abort();
    } catch (const InputError&) {
    }
    return 0;
  }
  base::Result<BrandLogo> logo = brand::read_logo(std::move(bytes));
  if (!logo.ok()) {
    if (logo.fault().message.empty()) std::abort();
    return 0;
  }
  if (!(logo.value().width > 0 && logo.value().height > 0)) std::abort();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  brand::draw_logo(cr, logo.value(), {0, 0, 16, 16});
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}

}  // namespace affinity
