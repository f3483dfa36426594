#include "brand/svg_logo.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// An SVG logo is read twice: by libxml2, the parser librsvg itself reads
// SVG with, to see that it refers to nothing outside itself; then by
// librsvg, which must draw it. Its references to other files and URLs are
// refused rather than left unloaded, so that a brand never depends on what
// lies beside it or on a network.
namespace affinity::brand {

namespace {

constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* kXIncludeNamespace = "http://www.w3.org/2001/XInclude";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string shown_value(std::string_view text) {
  std::string shown(text.substr(0, 60));
  if (text.size() > 60) shown += "...";
  return "\"" + shown + "\"";
}

// A reference an SVG may hold: to a part of itself ("#id"), or an image
// carried within it as a data: URI.
bool inner_reference(std::string_view target) {
  const std::size_t start = target.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return true;
  const std::string text = lower(std::string(target.substr(start)));
  return text.starts_with("#") || text.starts_with("data:image/png") || text.starts_with("data:image/jpeg");
}

// A style sheet or a style attribute: what a url() names, and no @import.
// A CSS escape could spell either in other letters, so none is taken.
std::optional<std::string> style_fault(std::string_view css) {
  const std::string text = lower(std::string(css));
  if (text.find('\\') != std::string::npos) return "holds a CSS escape (\\) in a style";
  if (text.find("@import") != std::string::npos) return "imports a style sheet (@import)";
  for (std::size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 4)) {
    std::size_t target = text.find_first_not_of(" \t\r\n\"'", at + 4);
    if (target == std::string::npos || text[target] != '#') {
      const std::size_t end = text.find(')', at);
      return "refers to an outside file or URL (" +
             shown_value(css.substr(at, end == std::string::npos ? std::string_view::npos : end - at + 1)) + ")";
    }
  }
  return std::nullopt;
}

std::string content_of(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

bool in_namespace(const xmlNode* node, const char* uri) {
  return node->ns != nullptr && node->ns->href != nullptr &&
         std::string_view(reinterpret_cast<const char*>(node->ns->href)) == uri;
}

std::optional<std::string> node_fault(xmlNode* node) {
  for (; node != nullptr; node = node->next) {
    switch (node->type) {
      case XML_ELEMENT_NODE: {
        const std::string name = reinterpret_cast<const char*>(node->name);
        if (in_namespace(node, kXIncludeNamespace)) return "includes another file (XInclude)";
        if (name == "style") {
          if (auto fault = style_fault(content_of(node))) return fault;
        }
        for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
          const std::string attribute_name = reinterpret_cast<const char*>(attribute->name);
          const std::string value = content_of(reinterpret_cast<xmlNode*>(attribute));
          if ((attribute_name == "href" || attribute_name == "src") && !inner_reference(value)) {
            return "refers to an outside file or URL (" + attribute_name + " " + shown_value(value) + ")";
          }
          if (auto fault = style_fault(value)) return fault;
        }
        if (auto fault = node_fault(node->children)) return fault;
        break;
      }
      case XML_PI_NODE:
        return "holds a processing instruction (<?" + std::string(reinterpret_cast<const char*>(node->name)) +
               " ...?>)";
      case XML_ENTITY_REF_NODE:
      case XML_ENTITY_NODE:
      case XML_ENTITY_DECL:
        return "declares or uses an entity";
      case XML_XINCLUDE_START:
        return "includes another file (XInclude)";
      default:
        break;
    }
  }
  return std::nullopt;
}

// What of the SVG's text could reach outside it before its tree is seen:
// entities (which libxml2 may read from a file as it parses) and a text in
// an encoding other than UTF-8, in which these marks could be spelt apart.
std::optional<std::string> text_fault(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return "is not UTF-8 text";
  if (bytes.find("<!ENTITY") != std::string_view::npos) return "declares or uses an entity";
  std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  start = bytes.find_first_not_of(" \t\r\n", start);
  if (start != std::string_view::npos && bytes.substr(start).starts_with("<?xml")) {
    const std::string declaration = lower(std::string(bytes.substr(start, bytes.find("?>", start) - start)));
    const std::size_t encoding = declaration.find("encoding");
    if (encoding != std::string::npos) {
      const std::size_t value = declaration.find_first_of("\"'", encoding);
      const std::string name = value == std::string::npos ? "" : declaration.substr(value + 1, 5);
      if (name != "utf-8" && declaration.compare(value + 1, 8, "us-ascii") != 0) {
        return "is not UTF-8 text (its XML declaration names another encoding)";
      }
    }
  }
  return std::nullopt;
}

struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct HandleDeleter {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

std::string error_text(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "no reason given";
  if (error != nullptr) g_error_free(error);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

Handle open_handle(std::string_view bytes, std::string* fault) {
  GError* error = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
  if (handle == nullptr) {
    if (fault != nullptr) *fault = "librsvg cannot read it: " + error_text(error);
    return nullptr;
  }
  rsvg_handle_set_dpi(handle, 96);
  return Handle(handle);
}

// The document types of SVG 1.0 and 1.1 as the W3C publishes them, which
// drawing programs write into every SVG they export. Neither libxml2 here
// nor librsvg loads a document type's file, so naming one of these reads
// nothing; any other public or system name is refused.
bool w3c_svg_type(const xmlDtd& type) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"-//W3C//DTD SVG 1.0//EN", "http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd"},
      {"-//W3C//DTD SVG 1.1//EN", "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd"},
      {"-//W3C//DTD SVG 1.1 Basic//EN", "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-basic.dtd"},
      {"-//W3C//DTD SVG 1.1 Tiny//EN", "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11-tiny.dtd"},
  };
  if (type.ExternalID == nullptr || type.SystemID == nullptr) return false;
  const std::string_view public_id(reinterpret_cast<const char*>(type.ExternalID));
  const std::string_view system_id(reinterpret_cast<const char*>(type.SystemID));
  for (const auto& [known_public, known_system] : kTypes) {
    if (public_id == known_public && system_id == known_system) return true;
  }
  return false;
}

}  // namespace

bool reads_svg_logos() { return true; }

base::Result<SvgSize> read_svg(std::string_view bytes) {
  if (auto fault = text_fault(bytes)) return base::Fault{*fault};
  const std::unique_ptr<xmlDoc, DocumentDeleter> document(
      xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  if (document == nullptr) return base::Fault{"is not an SVG image: not well-formed XML"};
  if (xmlDtd* type = document->intSubset) {
    if ((type->ExternalID != nullptr || type->SystemID != nullptr) && !w3c_svg_type(*type)) {
      return base::Fault{"refers to an outside file or URL (its document type's)"};
    }
    if (type->entities != nullptr) return base::Fault{"declares or uses an entity"};
  }
  xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr || std::string_view(reinterpret_cast<const char*>(root->name)) != "svg" ||
      !in_namespace(root, kSvgNamespace)) {
    return base::Fault{"is not an SVG image: its root is not <svg> of the SVG namespace"};
  }
  if (auto fault = node_fault(document->children)) return base::Fault{*fault};

  std::string fault;
  const Handle handle = open_handle(bytes, &fault);
  if (handle == nullptr) return base::Fault{fault};
  SvgSize size;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &size.width, &size.height)) {
    gboolean has_width = FALSE, has_height = FALSE, has_view_box = FALSE;
    RsvgLength width, height;
    RsvgRectangle view_box;
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_width, &width, &has_height, &height, &has_view_box,
                                         &view_box);
    if (has_view_box) size = {view_box.width, view_box.height};
  }
  if (!(size.width > 0 && size.height > 0 && size.width < 1e6 && size.height < 1e6)) {
    return base::Fault{"an SVG without a size of its own (a width and height, or a viewBox)"};
  }
  // Drawn once, small, to see that librsvg can.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, 32, 32};
  GError* error = nullptr;
  const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (!drawn) return base::Fault{"librsvg cannot draw it: " + error_text(error)};
  return size;
}

bool draw_svg(cairo_t* cr, std::string_view bytes, const Box& box) {
  const Handle handle = open_handle(bytes, nullptr);
  if (handle == nullptr) return false;
  const RsvgRectangle viewport{box.x, box.y, box.width, box.height};
  GError* error = nullptr;
  cairo_save(cr);
  const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
  cairo_restore(cr);
  if (error != nullptr) g_error_free(error);
  return drawn;
}

}  // namespace affinity::brand
