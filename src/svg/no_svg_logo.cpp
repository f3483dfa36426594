#include "brand/svg_logo.h"

// The affinity program itself: no librsvg, which has no static archive. A
// run with a brand is handed over to affinity-print before its brand is
// read, so these are never reached there.
namespace affinity::brand {

bool reads_svg_logos() { return false; }

base::Result<SvgSize> read_svg(std::string_view) {
  return base::Fault{"an SVG logo is read by affinity-print, which this program could not run"};
}

bool draw_svg(cairo_t*, std::string_view, const Box&) { return false; }

}  // namespace affinity::brand
