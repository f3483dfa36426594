#pragma once

#include <optional>
#include <string>
#include <vector>

// A practitioner's brand: the name, lines and logo that a report's documents
// carry (the web page, the PDF pages), so that a client's copy shows who
// prepared it. The raw printout never carries it.
namespace affinity {

struct BrandLogo {
  enum class Kind { kPng, kSvg };
  Kind kind = Kind::kPng;
  std::string bytes;  // the image file's bytes, as read
  // Its own size: a PNG's in pixels, an SVG's in CSS pixels (96 an inch).
  // Both above 0 in a brand that was loaded.
  double width = 0;
  double height = 0;
};

struct Brand {
  std::string name;                  // UTF-8, never empty: the practitioner or the practice
  std::string subtitle;              // UTF-8; empty: none
  std::vector<std::string> contact;  // UTF-8, at most 4 lines, none empty
  std::string footer;                // UTF-8; empty: none
  std::string accent;                // "#rrggbb" in lower case; empty: none
  std::optional<BrandLogo> logo;
};

}  // namespace affinity
