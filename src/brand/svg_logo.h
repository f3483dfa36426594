#pragma once

#include <string_view>

#include "base/fault.h"
#include "brand/brand.h"

// SVG logos, read and drawn with librsvg. A program that links librsvg has
// them (the folder svg); the static affinity program, which cannot, has
// stand-ins that refuse every SVG, and hands a run with a brand over to
// affinity-print.
namespace affinity::brand {

struct SvgSize {
  double width = 0;   // CSS pixels
  double height = 0;
};

// Whether this program reads SVG logos: false in the static program's
// stand-ins.
bool reads_svg_logos();

// Checks an SVG logo and gives its size, or the fault to follow "logo: ":
// one that is not XML with an <svg> root, that librsvg cannot draw, that
// has no size of its own (width and height, or a viewBox), or that refers to
// anything outside itself: a link or image of another file or URL, a style
// sheet or font from outside, a document type or entity of another file.
base::Result<SvgSize> read_svg(std::string_view bytes);

// Draws an SVG that read_svg took into `box`, filling it; false when
// librsvg failed.
bool draw_svg(cairo_t* cr, std::string_view bytes, const Box& box);

}  // namespace affinity::brand
