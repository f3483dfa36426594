/*
 * Reads a practitioner's brand from JSON, checks it, and draws its logo with cairo. load() reads
 * the file and passes its text to load_text(), which walks the members and has a Reader check each
 * value; a logo's bytes go on to read_logo(), which tells a PNG from an SVG by content. Faults in
 * the brand end as an InputError that begins with the brand's label. The logo keeps its encoded
 * bytes, so draw_logo() decodes them again when it draws. The colour functions rely on the accent
 * having been brought to "#rrggbb" here.
 */
#include "brand/brand.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "affinity/errors.h"
#include "base/file_bytes.h"
#include "brand/svg_logo.h"
#include "record/json_document.h"

namespace affinity::brand {

namespace {

using Json = nlohmann::json;

// The members a brand file may have, each at most once.
constexpr std::string_view kMembers[] = {"name", "subtitle", "contact", "footer", "accent", "logo"};

// The array has no closing NUL, so its sizeof is exactly the length that read_logo() compares.
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Checks one member's value at a time and gives it back in the form Brand holds. It keeps no state
// between calls beyond the label for messages and the folder that logo paths start from.
class Reader {
 public:
  Reader(std::string label, std::filesystem::path folder) : label_(std::move(label)), folder_(std::move(folder)) {}

  // Must not return: the code after each check relies on the check having held. A message reads
  // like "label: accent: expected a string".
  [[noreturn]] void fail(std::string_view member, const std::string& what) const {
    throw InputError(label_ + ": " + std::string(member) + ": " + what);
  }

  // A text of UTF-8 without control characters, at most kMaxTextCharacters;
  // `required`: not empty or all spaces.
  std::string text(const Json& value, const std::string& member, bool required) const {
    // Tested first because get_ref() on another JSON type would throw the JSON library's own
    // exception instead of an InputError naming the member.
    if (!value.is_string()) fail(member, "expected a string");
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      // U+0080 to U+009F are control characters too, written in UTF-8 as 0xC2 and a byte from 0x80
      // to 0x9F. From 0xA0 on, the same lead byte starts printable characters.
      const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
      if (byte < 0x20 || byte == 0x7F || c1) fail(member, "holds a control character");
      // Continuation bytes (10xxxxxx) are not counted, so the limit is in characters: "é" takes
      // two bytes and counts once.
      if ((byte & 0xC0) != 0x80) ++characters;
    }
    if (characters > kMaxTextCharacters) {
      fail(member, "more than " + std::to_string(kMaxTextCharacters) + " characters");
    }
    // An optional text of spaces alone becomes empty, the same as a member left out. Any other
    // text keeps its leading and trailing spaces.
    if (text.find_first_not_of(' ') == std::string::npos) {
      if (required) fail(member, "is empty");
      return {};
    }
    return text;
  }

  std::vector<std::string> contact(const Json& value) const {
    if (!value.is_array()) fail("contact", "expected an array of strings");
    if (value.size() > kMaxContactLines) {
      fail("contact", "at most " + std::to_string(kMaxContactLines) + " lines");
    }
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // A blank line is refused rather than dropped, and the message names it by its index from 0,
      // as in "contact[1]".
      lines.push_back(text(value[i], "contact[" + std::to_string(i) + "]", true));
    }
    return lines;
  }

  // Brings both CSS forms to one: "#" and six lower-case digits, so "#A1c" becomes "#aa11cc".
  // accent_colour() cuts its channels at fixed places and depends on this.
  std::string accent(const Json& value) const {
    if (!value.is_string()) fail("accent", "expected a string");
    const std::string& text = value.get_ref<const std::string&>();
    const bool hex = (text.size() == 4 || text.size() == 7) && text[0] == '#' &&
                     std::all_of(text.begin() + 1, text.end(), [](char c) {
                       return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
                     });
    if (!hex) fail("accent", Json(text).dump() + " is not a CSS hex colour (#rgb or #rrggbb)");
    std::string colour = "#";
    for (std::size_t i = 1; i < text.size(); ++i) {
      // Setting bit 0x20 lowers A to F and leaves 0 to 9 as they are, since digits already have
      // that bit.
      const char c = static_cast<char>(text[i] | 0x20);
      colour += text.size() == 4 ? std::string(2, c) : std::string(1, c);
    }
    return colour;
  }

  BrandLogo logo(const Json& value, std::vector<std::string>* files) const {
    if (!value.is_string()) fail("logo", "expected a string");
    const std::string& name = value.get_ref<const std::string&>();
    if (name.empty()) fail("logo", "is empty");
    // A JSON string can hold an escaped NUL, at which a path handed to the system would end early.
    if (name.find('\0') != std::string::npos) fail("logo", "holds a control character");
    const std::filesystem::path path(name);
    // Joining an absolute path to folder_ would discard folder_ altogether, so it is refused
    // before the join.
    if (path.is_absolute()) fail("logo", Json(name).dump() + " is not a path relative to the brand file");
    // Noted before the read, so the caller's list has the logo's path even when reading or
    // decoding it then throws.
    if (files) files->push_back((folder_ / path).string());
    base::FileBytes file = base::read_regular_file(folder_ / path, kMaxLogoBytes);
    if (!file.fault.empty()) fail("logo", name + ": " + file.fault);
    if (file.cut()) {
      fail("logo", name + ": " + std::to_string(file.size) + " bytes, more than a logo may have (1 MiB)");
    }
    base::Result<BrandLogo> logo = read_logo(std::move(file.bytes));
    if (!logo.ok()) fail("logo", name + ": " + logo.fault().message);
    return std::move(logo.value());
  }

 private:
  std::string label_;
  std::filesystem::path folder_;
};

// The place reached in the PNG's bytes between cairo's calls for more. It only views the bytes,
// which must outlive the decoding.
struct PngStream {
  std::string_view bytes;
  std::size_t at = 0;
};

cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
  auto* stream = static_cast<PngStream*>(closure);
  // `at` never passes the end, so the subtraction cannot wrap. A request for more than is left
  // copies nothing and gives the read error that read_png() reports as ending early.
  if (stream->bytes.size() - stream->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, stream->bytes.data() + stream->at, length);
  stream->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// The PNG decoded by cairo's reader; a surface in error when it does not.
cairo_surface_t* decode_png(std::string_view bytes) {
  // A local is enough: cairo reads the whole image before the call returns and does not keep the
  // closure.
  PngStream stream{bytes};
  return cairo_image_surface_create_from_png_stream(read_png_bytes, &stream);
}

// Reads four bytes, highest first, as PNG stores its numbers: 00 00 01 2C gives 300. The caller
// makes sure that at + 4 is within the bytes.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

base::Result<BrandLogo> read_png(std::string bytes) {
  // Bytes 9-16 the header chunk's length and type, 17-20 the width, 21-24
  // the height: read before decoding, so that a small file cannot ask for a
  // huge image.
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) {
    return base::Fault{"does not decode as a PNG: no image header"};
  }
  // Offsets 16 and 20 count from 0; the size check above covers the last byte read, at 23.
  const std::uint32_t width = big_endian(bytes, 16);
  const std::uint32_t height = big_endian(bytes, 20);
  if (width > kMaxLogoPixels || height > kMaxLogoPixels) {
    return base::Fault{"a PNG of " + std::to_string(width) + " by " + std::to_string(height) +
                       " pixels, more than a logo may have (" + std::to_string(kMaxLogoPixels) + " a side)"};
  }
  cairo_surface_t* surface = decode_png(bytes);
  const cairo_status_t status = cairo_surface_status(surface);
  BrandLogo logo;
  logo.kind = BrandLogo::Kind::kPng;
  logo.width = cairo_image_surface_get_width(surface);
  logo.height = cairo_image_surface_get_height(surface);
  // Status and size are taken first, so the surface can be released once here, ahead of all the
  // returns below. A surface in error gives a size of 0.
  cairo_surface_destroy(surface);
  // cairo 1.16 gives every fault libpng finds as "out of memory", and the
  // end of the bytes as a read error.
  if (status == CAIRO_STATUS_NO_MEMORY) return base::Fault{"does not decode as a PNG: its data is damaged"};
  if (status == CAIRO_STATUS_READ_ERROR) return base::Fault{"does not decode as a PNG: it ends early"};
  if (status != CAIRO_STATUS_SUCCESS) {
    return base::Fault{std::string("does not decode as a PNG: ") + cairo_status_to_string(status)};
  }
  if (!(logo.width > 0 && logo.height > 0)) return base::Fault{"does not decode as a PNG: an empty image"};
  // Moved only now, since decode_png() worked on a view of these bytes.
  logo.bytes = std::move(bytes);
  return logo;
}

}  // namespace

// Goes by the content alone, not by a file's name. A fault comes back as a value without the
// member's name; Reader::logo() adds that and throws.
base::Result<BrandLogo> read_logo(std::string bytes) {
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return read_png(std::move(bytes));
  }
  // An SVG is XML: its first mark, after a byte order mark and spaces, is '<'.
  std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // Bytes that are empty, or only a mark and spaces, give npos here and are refused before the
  // index is used.
  start = bytes.find_first_not_of(" \t\r\n", start);
  if (start == std::string::npos || bytes[start] != '<') return base::Fault{"is not a PNG or an SVG image"};
  base::Result<SvgSize> size = read_svg(bytes);
  if (!size.ok()) return size.fault();
  BrandLogo logo;
  logo.kind = BrandLogo::Kind::kSvg;
  logo.width = size.value().width;
  logo.height = size.value().height;
  logo.bytes = std::move(bytes);
  return logo;
}

// Takes the members in the order they stand in the text and stops at the first fault. `folder` is
// where a relative logo path starts; `files`, when not null, gains the logo's path.
Brand load_text(std::string_view json_text, const std::string& label, const std::string& folder,
                std::vector<std::string>* files) {
  const record::ObjectText object = record::read_json_object(json_text, label);
  const Reader reader(label, folder);
  Brand brand;
  std::vector<std::string> seen;
  bool named = false;
  for (const record::MemberText& member : object.members) {
    const std::string name = record::key_name(json_text.substr(member.key.begin, member.key.end - member.key.begin));
    if (std::find(std::begin(kMembers), std::end(kMembers), name) == std::end(kMembers)) {
      reader.fail(Json(name).dump(), "not a member of a brand (name, subtitle, contact, footer, accent, logo)");
    }
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) reader.fail(name, "given twice");
    seen.push_back(name);
    Json value;
    try {
      // Parsing refuses malformed UTF-8, which lets Reader::text() count characters by their lead
      // bytes.
      value = Json::parse(json_text.substr(member.value.begin, member.value.end - member.value.begin));
    } catch (const Json::exception&) {
      reader.fail(name, "not UTF-8 text");
    }
    if (name == "name") {
      brand.name = reader.text(value, name, true);
      named = true;
    } else if (name == "subtitle") {
      brand.subtitle = reader.text(value, name, false);
    } else if (name == "contact") {
      brand.contact = reader.contact(value);
    } else if (name == "footer") {
      brand.footer = reader.text(value, name, false);
    } else if (name == "accent") {
      brand.accent = reader.accent(value);
    } else {
      // Only "logo" is left, as other names were refused above. A name added to kMembers without a
      // branch of its own would be read as a logo.
      brand.logo = reader.logo(value, files);
    }
  }
  // Catches a missing name only; a blank one has already failed in Reader::text().
  if (!named) throw InputError(label + ": name: missing (a brand names its practitioner)");
  return brand;
}

Brand load(const std::string& path, std::vector<std::string>* files) {
  const std::string& label = path;
  if (files) files->push_back(path);
  base::FileBytes file = base::read_regular_file(path, kMaxBrandFileBytes);
  if (!file.fault.empty()) throw InputError(label + ": " + file.fault);
  if (file.cut()) {
    throw InputError(label + ": " + std::to_string(file.size) + " bytes, more than a brand file may have (64 KiB)");
  }
  // The logo is looked for beside the brand file: "brands/a.json" with the logo "a.png" reads
  // "brands/a.png".
  return load_text(file.bytes, label, std::filesystem::path(path).parent_path().string(), files);
}

// Scales by the tighter side, keeping the proportions, and centres the rest: a 200 by 100 logo in
// a 50 by 50 box at 0, 0 is scaled by 0.25 to 50 by 25, at 0, 12.5. The negated test also turns
// away NaN sizes, and gives an empty box.
Box fit_logo(const BrandLogo& logo, const Box& box) {
  if (!(logo.width > 0 && logo.height > 0 && box.width > 0 && box.height > 0)) return {box.x, box.y, 0, 0};
  const double scale = std::min(box.width / logo.width, box.height / logo.height);
  const double width = logo.width * scale;
  const double height = logo.height * scale;
  return {box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width, height};
}

// Returns the box the logo fills, which may be smaller than the one given, so that the caller can
// place things around it.
Box draw_logo(cairo_t* cr, const BrandLogo& logo, const Box& box) {
  const Box at = fit_logo(logo, box);
  if (at.width <= 0) return at;
  if (logo.kind == BrandLogo::Kind::kSvg) {
    draw_svg(cr, logo.bytes, at);
    return at;
  }
  cairo_surface_t* image = decode_png(logo.bytes);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_save(cr);
    // Moved before scaling, so that at.x and at.y count in the caller's units and not in image
    // pixels. The save and restore keep both, and the source, from what is drawn next.
    cairo_translate(cr, at.x, at.y);
    cairo_scale(cr, at.width / cairo_image_surface_get_width(image), at.height / cairo_image_surface_get_height(image));
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(image);
  return at;
}

// Channels run from 0 to 1: "#ff8000" gives 1, about 0.502, and 0. An empty accent, the state when
// none was given, yields nothing.
std::optional<Colour> accent_colour(const Brand& brand) {
  if (brand.accent.size() != 7) return std::nullopt;
  const auto channel = [&](std::size_t at) { return std::stoi(brand.accent.substr(at, 2), nullptr, 16) / 255.0; };
  return Colour{channel(1), channel(3), channel(5)};
}

std::optional<Colour> text_accent_colour(const Brand& brand) {
  const std::optional<Colour> accent = accent_colour(brand);
  if (!accent) return std::nullopt;
  // Relative luminance and contrast ratio as the web's accessibility rules
  // count them, against white (luminance 1).
  const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * linear(accent->red) + 0.7152 * linear(accent->green) + 0.0722 * linear(accent->blue);
  // Passes a luminance up to about 0.183. Pure blue has 0.0722 and a contrast near 8.6, so it is
  // kept; pure red has 0.2126 and just under 4, so there is no accent for text.
  if ((1.0 + 0.05) / (luminance + 0.05) < 4.5) return std::nullopt;
  return accent;
}

}  // namespace affinity::brand
