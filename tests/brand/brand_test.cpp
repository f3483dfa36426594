/*
 * Checks how a brand file is read, which files are refused and with what words, and how its colour
 * and logo are then used. Most cases write a small JSON file, with a logo beside it where needed,
 * into a temporary folder and compare the message of load; an empty message means that the brand
 * was taken. PNG logos are made by cairo at run time and SVG logos are put together from strings,
 * so one changed byte or attribute makes each bad case. The last tests work on the logo alone,
 * first on the arithmetic of fitting it to a box, then on the pixels it leaves on a surface.
 */
#include "brand/brand.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "affinity/errors.h"
#include "support/program.h"

namespace affinity::brand {
namespace {

using testing_support::TempDir;
using testing_support::write_file;

const std::filesystem::path kSampleBrand = std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/brand/brand.json";

// Cairo may call this several times for one image, so it appends. The closure must point to a
// std::string, and the success status tells cairo to go on.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A PNG of `width` by `height` pixels, all of one opaque colour, written by
// cairo.
std::string png_of(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_paint(cr);
  // The context is released first; the surface stays alive through its own reference and is
  // destroyed only after it has been written.
  cairo_destroy(cr);
  std::string bytes;
  cairo_surface_write_to_png_stream(surface, append_bytes, &bytes);
  cairo_surface_destroy(surface);
  return bytes;
}

// Gives a whole SVG document around the inside. The size attributes go into the root as text, 40
// by 20 unless the caller says otherwise, and both namespaces are declared so that a case may use
// xlink:href.
std::string svg_of(const std::string& inside, const std::string& size = "width=\"40\" height=\"20\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + size + ">" +
         inside + "</svg>";
}

// The message of loading `json` as DIR/brand.json, with the files given
// written beside it; empty when it loads.
std::string load_message(const std::string& json, const std::vector<std::pair<std::string, std::string>>& files = {}) {
  TempDir dir;
  write_file(dir / "brand.json", json);
  for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
  // Only an InputError becomes a message; another exception passes through and fails the test that
  // called.
  try {
    load((dir / "brand.json").string());
  } catch (const InputError& e) {
    const std::string message = e.what();
    // The temporary path differs from run to run, so it is cut from the front and the tables can
    // hold fixed texts. A message without that prefix comes back whole and so fails the
    // comparison.
    const std::string prefix = (dir / "brand.json").string() + ": ";
    return message.starts_with(prefix) ? message.substr(prefix.size()) : message;
  }
  return {};
}

// Pins the sample's values, which the tests of the page, the PDF and the service print from; the
// logo's 120 by 80 is the size the HTML test finds in the image tag.
TEST(Brand, TheSampleLoadsWithEveryMember) {
  const Brand brand = load(kSampleBrand.string());
  EXPECT_EQ("Clara Vos Numerology", brand.name);
  EXPECT_EQ("Readings since 1998", brand.subtitle);
  EXPECT_EQ((std::vector<std::string>{"Lindenstraat 4, Utrecht", "+31 30 123 4567", "clara@example.org",
                                      "example.org"}),
            brand.contact);
  EXPECT_EQ("Prepared for you by Clara Vos", brand.footer);
  EXPECT_EQ("#7a3e9d", brand.accent);
  ASSERT_TRUE(brand.logo.has_value());
  EXPECT_EQ(BrandLogo::Kind::kSvg, brand.logo->kind);
  EXPECT_EQ(120, brand.logo->width);
  EXPECT_EQ(80, brand.logo->height);
}

TEST(Brand, OnlyANameIsNeededAndShortColoursAreWrittenOut) {
  TempDir dir;
  // The short colour has each digit doubled and put in lower case: A, 3 and f become aa, 33 and
  // ff. A subtitle of blanks alone counts as none.
  write_file(dir / "b.json", R"({"name": "Ana", "accent": "#A3f", "subtitle": "  "})");
  const Brand brand = load((dir / "b.json").string());
  EXPECT_EQ("Ana", brand.name);
  EXPECT_EQ("", brand.subtitle);
  EXPECT_EQ("#aa33ff", brand.accent);
  EXPECT_FALSE(brand.logo.has_value());
  const std::optional<Colour> accent = accent_colour(brand);
  ASSERT_TRUE(accent.has_value());
  EXPECT_DOUBLE_EQ(1.0, accent->blue);
  // Each channel is its byte over 255, so green is 51 / 255 = 0.2 and blue, ff, is exactly 1.
  EXPECT_DOUBLE_EQ(0x33 / 255.0, accent->green);
}

TEST(Brand, APaleAccentLeavesTextBlack) {
  // Against white: #7a3e9d 7.6 to 1, #767676 4.54, #777777 4.48, #ffdd00 1.4.
  const struct {
    std::string accent;
    bool colours_text;
  } kCases[] = {{"#7a3e9d", true}, {"#000000", true}, {"#767676", true},
                {"#777777", false}, {"#ffdd00", false}, {"#ffffff", false}, {"", false}};
  for (const auto& c : kCases) {
    Brand brand;
    brand.name = "Ana";
    brand.accent = c.accent;
    EXPECT_EQ(c.colours_text, text_accent_colour(brand).has_value()) << c.accent;
    // A pale colour is withheld from text only: accent_colour still gives it, and gives nothing
    // just for an empty accent.
    EXPECT_EQ(!c.accent.empty(), accent_colour(brand).has_value()) << c.accent;
  }
}

TEST(Brand, EachBrokenRuleIsOneMessageNamingTheMember) {
  // One character past the limit of 120.
  const std::string long_text(121, 'x');
  const struct {
    std::string json;
    std::string message;
  } kCases[] = {
      {R"([])", "expected an object at the top level"},
      {R"({"subtitle": "x"})", "name: missing (a brand names its practitioner)"},
      {R"({"name": ""})", "name: is empty"},
      {R"({"name": 7})", "name: expected a string"},
      {R"({"name": "A", "name": "B"})", "name: given twice"},
      {R"({"name": "A", "colour": "#fff"})",
       "\"colour\": not a member of a brand (name, subtitle, contact, footer, accent, logo)"},
      {R"({"name": "A\u0007B"})", "name: holds a control character"},
      {R"({"name": "A", "footer": "x\u0085y"})", "footer: holds a control character"},
      {R"({"name": ")" + long_text + R"("})", "name: more than 120 characters"},
      {R"({"name": "A", "contact": ["1", "2", "3", "4", "5"]})", "contact: at most 4 lines"},
      {R"({"name": "A", "contact": "1"})", "contact: expected an array of strings"},
      {R"({"name": "A", "contact": ["1", ""]})", "contact[1]: is empty"},
      {R"({"name": "A", "accent": "purple"})", "accent: \"purple\" is not a CSS hex colour (#rgb or #rrggbb)"},
      {R"({"name": "A", "accent": "#12345"})", "accent: \"#12345\" is not a CSS hex colour (#rgb or #rrggbb)"},
      {R"({"name": "A", "logo": "/etc/logo.png"})", "logo: \"/etc/logo.png\" is not a path relative to the brand file"},
      {R"({"name": "A", "logo": "none.png"})", "logo: none.png: missing"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.message, load_message(c.json)) << c.json;
}

TEST(Brand, EachBadLogoIsRefused) {
  std::string damaged = png_of(8, 8);
  // The first data byte follows the four letters of the chunk's type. Changing it leaves the
  // signature and the image header whole, so the file still counts as a PNG of 8 by 8 and fails
  // only when its data is decoded.
  damaged[damaged.find("IDAT") + 4] ^= 0x55;  // the image data's compression header
  std::string huge_header = png_of(8, 8);
  // The width is a big-endian number in bytes 16 to 19, after the 8-byte signature and the header
  // chunk's length and type. The bytes become 00 00 7F 08, and 127 * 256 + 8 = 32520. The header's
  // checksum no longer fits, yet the size is what must be reported, so the size is judged before
  // the image is decoded.
  huge_header[18] = 0x7F;  // the width's third byte: 32520 pixels wide
  // A reference that starts with # stays inside the document and is therefore allowed.
  const std::string fragment_use = "<defs><circle id=\"c\" r=\"5\"/></defs><use href=\"#c\"/>";
  // References are judged after the XML is parsed: &#104; is the letter h, and the message shows
  // the link with it resolved. CSS escapes are refused outright, since \75 stands for u and could
  // spell url( unseen. The cut PNG keeps 40 bytes, which is past the 33 of the signature and
  // header chunk, so its size can be read but its data ends early.
  const struct {
    std::string what;
    std::string bytes;
    std::string message;  // empty: taken
  } kCases[] = {
      {"a PNG", png_of(30, 10), ""},
      {"an SVG using its own parts", svg_of(fragment_use), ""},
      {"an SVG with an image inside it", svg_of("<image width=\"2\" height=\"2\" href=\"data:image/png;base64,AAAA\"/>"), ""},
      {"text", "just words", "is not a PNG or an SVG image"},
      {"a JPEG", "\xFF\xD8\xFF\xE0", "is not a PNG or an SVG image"},
      {"more than 1 MiB", std::string(1024 * 1024 + 1, ' '), "1048577 bytes, more than a logo may have (1 MiB)"},
      {"a damaged PNG", damaged, "does not decode as a PNG: its data is damaged"},
      {"a cut PNG", png_of(8, 8).substr(0, 40), "does not decode as a PNG: it ends early"},
      {"a PNG too large", huge_header,
       "a PNG of 32520 by 8 pixels, more than a logo may have (4096 a side)"},
      {"XML that is not an SVG", "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
       "is not an SVG image: its root is not <svg> of the SVG namespace"},
      {"SVG not well-formed", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>",
       "is not an SVG image: not well-formed XML"},
      {"an SVG without a size", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
       "an SVG without a size of its own (a width and height, or a viewBox)"},
      {"an image of another file", svg_of("<image width=\"9\" height=\"9\" href=\"photo.png\"/>"),
       "refers to an outside file or URL (href \"photo.png\")"},
      {"an image by xlink", svg_of("<image width=\"9\" height=\"9\" xlink:href=\"file:///etc/passwd\"/>"),
       "refers to an outside file or URL (href \"file:///etc/passwd\")"},
      {"a link out, written in character references",
       svg_of("<a href=\"&#104;ttps://example.org\"><rect width=\"4\" height=\"4\"/></a>"),
       "refers to an outside file or URL (href \"https://example.org\")"},
      {"a use of another file", svg_of("<use href=\"parts.svg#star\"/>"),
       "refers to an outside file or URL (href \"parts.svg#star\")"},
      {"a fill from another file", svg_of("<rect width=\"4\" height=\"4\" fill=\"url(other.svg#g)\"/>"),
       "refers to an outside file or URL (\"url(other.svg#g)\")"},
      {"a style sheet's URL", svg_of("<style>rect { fill: url( 'http://example.org/p' ) }</style>"),
       "refers to an outside file or URL (\"url( 'http://example.org/p' )\")"},
      {"a style sheet imported", svg_of("<style>@import \"more.css\";</style>"), "imports a style sheet (@import)"},
      {"a CSS escape", svg_of("<rect width=\"4\" height=\"4\" style=\"fill: \\75rl(x.svg)\"/>"),
       "holds a CSS escape (\\) in a style"},
      {"a style sheet by instruction", "<?xml-stylesheet href=\"s.css\"?>" + svg_of(""),
       "holds a processing instruction (<?xml-stylesheet ...?>)"},
      {"an XInclude", svg_of("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"#x\"/>"),
       "includes another file (XInclude)"},
      {"an outside entity",
       "<!DOCTYPE svg [<!ENTITY e SYSTEM \"/etc/passwd\">]>" + svg_of("<text>&e;</text>"),
       "declares or uses an entity"},
      {"the W3C's document type of SVG 1.1, as drawing programs write it",
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" +
           svg_of(""),
       ""},
      {"the W3C's public name with another file",
       "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://example.org/svg11.dtd\">" + svg_of(""),
       "refers to an outside file or URL (its document type's)"},
      {"a document type of a local file", "<!DOCTYPE svg SYSTEM \"file:///etc/passwd\">" + svg_of(""),
       "refers to an outside file or URL (its document type's)"},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + svg_of(""),
       "is not UTF-8 text (its XML declaration names another encoding)"},
  };
  for (const auto& c : kCases) {
    // The name logo.img tells nothing of the kind, so PNG and SVG must be recognised by their
    // bytes.
    const std::string message = load_message(R"({"name": "A", "logo": "logo.img"})", {{"logo.img", c.bytes}});
    // A row without a message expects an empty result, with no prefix added.
    EXPECT_EQ(c.message.empty() ? "" : "logo: logo.img: " + c.message, message) << c.what;
  }
}

TEST(Brand, ALogoFitsItsBoxKeepingItsProportions) {
  BrandLogo wide;
  wide.width = 200;
  wide.height = 100;
  // The smaller of 50/200 and 50/100 is the scale, 0.25, giving 50 by 25. The spare height of 25
  // is halved above and below, so y is 20 + 12.5 = 32.5.
  const Box in_square = fit_logo(wide, {10, 20, 50, 50});
  EXPECT_DOUBLE_EQ(10, in_square.x);
  EXPECT_DOUBLE_EQ(32.5, in_square.y);
  EXPECT_DOUBLE_EQ(50, in_square.width);
  EXPECT_DOUBLE_EQ(25, in_square.height);
  // Here the height decides: the scale is 50/100 = 0.5, the logo is 100 by 50, and x is (400 -
  // 100) / 2 = 150.
  const Box in_wide = fit_logo(wide, {0, 0, 400, 50});
  EXPECT_DOUBLE_EQ(150, in_wide.x);
  EXPECT_DOUBLE_EQ(100, in_wide.width);
  EXPECT_DOUBLE_EQ(50, in_wide.height);
}

// The alpha of the pixel at (x, y) of an ARGB32 image.
int alpha_at(cairo_surface_t* surface, int x, int y) {
  // Cairo may still hold drawing back, so the surface is flushed before its memory is read
  // directly.
  cairo_surface_flush(surface);
  // Rows are a stride apart, which may be more than four bytes times the width.
  const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  // A pixel is one 32-bit word in the machine's byte order with alpha in its top byte, which is
  // the fourth byte on a little-endian machine.
  return row[x * 4 + 3];
}

TEST(Brand, APngAndAnSvgAreDrawnInsideTheirFittedBox) {
  // Both logos are 40 by 20 and opaque from edge to edge, so the same numbers hold for either
  // kind.
  const BrandLogo png = read_logo(png_of(40, 20)).or_throw<InputError>();
  const BrandLogo svg =
      read_logo(svg_of("<rect width=\"40\" height=\"20\" fill=\"#000\"/>")).or_throw<InputError>();
  for (const BrandLogo* logo : {&png, &svg}) {
    // A new image surface is fully transparent, so an alpha of 0 later means that nothing was
    // drawn there.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    // The scale is the smaller of 100/40 and 100/20, 2.5, so the logo covers 100 by 50 and rows 25
    // to 75. Rows 10 and 90 must stay empty, while the point (2, 27) lies just inside the upper
    // left corner.
    const Box at = draw_logo(cr, *logo, {0, 0, 100, 100});
    // Cairo keeps a drawing error in the context instead of throwing, so it is asked for before
    // the context is destroyed.
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_status(cr));
    cairo_destroy(cr);
    EXPECT_DOUBLE_EQ(25, at.y);
    EXPECT_DOUBLE_EQ(50, at.height);
    EXPECT_EQ(255, alpha_at(surface, 50, 50));  // the middle
    EXPECT_EQ(255, alpha_at(surface, 2, 27));   // a corner of the box
    EXPECT_EQ(0, alpha_at(surface, 50, 10));    // above it
    EXPECT_EQ(0, alpha_at(surface, 50, 90));    // below it
    cairo_surface_destroy(surface);
  }
}

}  // namespace
}  // namespace affinity::brand
