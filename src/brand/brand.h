#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "affinity/brand.h"
#include "base/fault.h"

typedef struct _cairo cairo_t;

// The brand file (JSON: name, subtitle, contact, footer, accent, logo), read
// and checked whole, and the logo drawn where a document wants it.
namespace affinity::brand {

// The bounds of a brand file.
inline constexpr std::size_t kMaxBrandFileBytes = 64 * 1024;
inline constexpr std::size_t kMaxLogoBytes = 1024 * 1024;
inline constexpr std::size_t kMaxContactLines = 4;
inline constexpr std::size_t kMaxTextCharacters = 120;  // each of name, subtitle, footer, a contact line
inline constexpr int kMaxLogoPixels = 4096;              // a PNG's width and height, each

// Reads the brand file at `path` and its logo, beside it, and checks every
// rule of the format: a JSON object of the members above only, each once;
// `name` a text, the others optional; texts of UTF-8 without control
// characters, at most kMaxTextCharacters each; `contact` at most 4 lines;
// `accent` a CSS hex colour (#rgb or #rrggbb); `logo` a path relative to the
// brand file's folder of a PNG (which cairo's reader decodes) or an SVG
// (which librsvg decodes, and which refers to no other file or URL), at most
// kMaxLogoBytes. Throws InputError naming the file as given and the member:
// "brand.json: contact: at most 4 lines". `files`, when given, gets the
// paths of the files read: the brand file's, then its logo's.
Brand load(const std::string& path, std::vector<std::string>* files = nullptr);

// The same of a brand file's text, `label` naming it in messages and `folder`
// the folder its logo's path is taken from.
Brand load_text(std::string_view json_text, const std::string& label, const std::string& folder,
                std::vector<std::string>* files = nullptr);

// Checks a logo's bytes and gives it with its kind and size, or the fault,
// to follow "LABEL: logo: ": "is not a PNG or an SVG image", "does not
// decode as a PNG: ...", "refers to an outside file or URL (...)", ...
base::Result<BrandLogo> read_logo(std::string bytes);

// A place on a page, in the units of the cairo context drawn on.
struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The largest box of the logo's proportions inside `box`, centred in it.
Box fit_logo(const BrandLogo& logo, const Box& box);

// Draws the logo at fit_logo(logo, box) and gives that box: a PNG as an
// image, an SVG as drawn by librsvg. The context's state is as it was
// after. Draws nothing for a logo that no longer decodes.
Box draw_logo(cairo_t* cr, const BrandLogo& logo, const Box& box);

// A colour as red, green and blue from 0 to 1.
struct Colour {
  double red = 0;
  double green = 0;
  double blue = 0;
};
// The brand's accent, or nothing when it has none.
std::optional<Colour> accent_colour(const Brand& brand);
// The accent for text on a white sheet: the brand's accent when it stands
// out from white at least 4.5 to 1 (the contrast a reader needs for body
// text), else nothing, and the text stays black. A pale accent still colours
// rules and lines.
std::optional<Colour> text_accent_colour(const Brand& brand);

}  // namespace affinity::brand
