/*
 * Rewrites the page contents of a finished PDF so that black is set in grey and drawing outside
 * the document's structure is marked as an artifact. The document path reads the cross-reference
 * table, finds the page objects, and follows their references to the content stream and the object
 * holding its length; the stream is then inflated, changed and deflated. The replacements are
 * collected as edits at the input's own positions and made in one pass at the end, so that no
 * lookup has to deal with shifted offsets. A page whose layout does not fit gives no result at all
 * instead of a partly changed document.
 */
#include "pdf/page_contents.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

namespace affinity::pdf {
namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// With the blanks, these end a name, number or operator: in "/F1(" the name stops before the
// parenthesis.
bool is_delimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// One page's content as it is changed, with what it was found to hold.
struct Changed {
  std::string content;
  bool grey_only = true;  // no colour but black or grey, no image, no shading
};

// The operators that paint a path, ending it.
bool paints_path(std::string_view op) {
  // The operator "n" is missing here because it ends a path without painting it.
  return op == "f" || op == "F" || op == "f*" || op == "S" || op == "s" || op == "B" || op == "B*" || op == "b" ||
         op == "b*";
}

// Reads the content once, token by token, gathering operands until their operator arrives. Bytes
// reach the output only when a change is made or at the end, so whatever needs no change is copied
// as it stands.
std::optional<Changed> change_content(std::string_view c) {
  Changed changed;
  std::string& out = changed.content;
  out.reserve(c.size() + c.size() / 8);
  std::size_t copied = 0;  // c before this is in `out`
  // Positions must come in rising order across both helpers, as the text before `copied` has
  // already been written out.
  auto insert_at = [&](std::size_t at, std::string_view text) {
    out.append(c.substr(copied, at - copied));
    out += text;
    copied = at;
  };
  auto replace = [&](std::size_t begin, std::size_t end, std::string_view text) {
    out.append(c.substr(copied, begin - copied));
    out += text;
    copied = end;
  };
  // The line breaks keep the added operators apart from their neighbours: the opening goes
  // directly before an operand or operator, the closing directly behind an operator.
  constexpr std::string_view kOpen = "/Artifact BMC\n";
  constexpr std::string_view kClose = "\nEMC";

  int marked = 0;      // marked-content sequences open
  int nested = 0;      // dictionaries and arrays open: what is in them is an operand
  bool in_text = false;
  // Set when the open text object was wrapped here, so that its ET knows to add the matching EMC.
  bool text_artifact = false;
  bool in_path = false;
  std::size_t path_begin = 0;
  std::vector<std::string_view> operands;
  std::size_t operands_begin = std::string_view::npos;

  std::size_t at = 0;
  while (at < c.size()) {
    const char ch = c[at];
    if (is_space(ch)) {
      ++at;
      continue;
    }
    const std::size_t begin = at;
    if (ch == '%') {
      while (at < c.size() && c[at] != '\n' && c[at] != '\r') ++at;
      continue;
    }
    bool operand = true;
    // A string ends at the parenthesis that balances the first, and a backslash hides the
    // character after it. So "(a\)b(c))" is one token, ending at its last character.
    if (ch == '(') {
      int depth = 0;
      for (; at < c.size(); ++at) {
        if (c[at] == '\\') {
          ++at;
        } else if (c[at] == '(') {
          ++depth;
        } else if (c[at] == ')' && --depth == 0) {
          break;
        }
      }
      if (at >= c.size()) return std::nullopt;
      ++at;
    } else if (ch == '<' && at + 1 < c.size() && c[at + 1] == '<') {
      // The double bracket is tested before the single one, which starts a hexadecimal string.
      ++nested;
      at += 2;
    } else if (ch == '>' && at + 1 < c.size() && c[at + 1] == '>') {
      if (--nested < 0) return std::nullopt;
      at += 2;
    } else if (ch == '<') {
      at = c.find('>', at);
      if (at == std::string_view::npos) return std::nullopt;
      ++at;
    } else if (ch == '[') {
      ++nested;
      ++at;
    } else if (ch == ']') {
      if (--nested < 0) return std::nullopt;
      ++at;
    } else if (ch == '/') {
      ++at;
      while (at < c.size() && !is_space(c[at]) && !is_delimiter(c[at])) ++at;
    } else if (ch == ')' || ch == '>' || ch == '{' || ch == '}') {
      return std::nullopt;
    } else {
      while (at < c.size() && !is_space(c[at]) && !is_delimiter(c[at])) ++at;
      const std::string_view word = c.substr(begin, at - begin);
      const bool number = word.find_first_not_of("+-.0123456789") == std::string_view::npos;
      // Within a dictionary or array a bare word is part of the operand, so it cannot be taken for
      // an operator.
      operand = nested > 0 || number || word == "true" || word == "false" || word == "null";
    }
    if (operand) {
      if (operands.empty()) operands_begin = begin;
      operands.push_back(c.substr(begin, at - begin));
      continue;
    }

    // An operator, with its operands from `from`.
    const std::string_view op = c.substr(begin, at - begin);
    // Marks must open before the first operand, not between it and the operator: for "/x5 Do" that
    // is at "/x5".
    const std::size_t from = operands.empty() ? begin : operands_begin;
    // Compared as text and before the operands are cleared. "0 0 0 rg" becomes "0 g", while "0.5
    // 0.5 0.5 rg" stays as it is and counts as colour, although its parts are equal.
    const bool black = operands.size() == 3 && operands[0] == "0" && operands[1] == "0" && operands[2] == "0";
    operands.clear();
    if (op == "BDC" || op == "BMC") {
      // Only cairo's own sequences, none inside a text object it left out.
      if (text_artifact) return std::nullopt;
      ++marked;
    } else if (op == "EMC") {
      if (--marked < 0) return std::nullopt;
    } else if (op == "BT") {
      if (in_text || in_path) return std::nullopt;
      in_text = true;
      // Text already within a marked sequence belongs to that sequence and is left as it is.
      if (marked == 0) {
        insert_at(from, kOpen);
        text_artifact = true;
      }
    } else if (op == "ET") {
      if (!in_text) return std::nullopt;
      in_text = false;
      if (text_artifact) insert_at(at, kClose);
      text_artifact = false;
    } else if (op == "rg" || op == "RG") {
      if (black) {
        replace(from, at, op == "rg" ? "0 g" : "0 G");
      } else {
        changed.grey_only = false;
      }
    } else if (op == "k" || op == "K" || op == "cs" || op == "CS" || op == "sc" || op == "SC" || op == "scn" ||
               op == "SCN") {
      // The operands are not looked at, so even a grey set through these operators makes the page
      // count as coloured. The operators "g" and "G" reach no branch and leave the flag alone.
      changed.grey_only = false;
    } else if (op == "Do" || op == "sh") {
      // What the object or shading paints is not examined here, so the page is taken to hold
      // colour.
      changed.grey_only = false;
      if (marked == 0 && !in_text) {
        insert_at(from, kOpen);
        insert_at(at, kClose);
      }
    } else if (op == "BI") {
      // An inline image: its data, after ID, ends at an EI between blanks.
      changed.grey_only = false;
      const std::size_t data = c.find("ID", at);
      if (data == std::string_view::npos) return std::nullopt;
      // Steps over "ID" and the single blank after it, to the first byte of data.
      std::size_t end = data + 3;
      for (;; ++end) {
        end = c.find("EI", end);
        if (end == std::string_view::npos) return std::nullopt;
        // Image data can contain the letters EI, so a match counts only with a blank before it and
        // a blank or the end of the content after it.
        if (is_space(c[end - 1]) && (end + 2 == c.size() || is_space(c[end + 2]))) break;
      }
      at = end + 2;
      if (marked == 0 && !in_text) {
        insert_at(from, kOpen);
        insert_at(at, kClose);
      }
    } else if (op == "m" || op == "re") {
      // A further "m" or "re" continues the same path, so the first start is kept and one pair of
      // marks encloses the whole path.
      if (!in_path) path_begin = from;
      in_path = true;
    } else if (op == "n") {
      // The path ends unpainted, as after setting a clip, so there is nothing to mark.
      in_path = false;
    } else if (paints_path(op)) {
      // "0 0 9 9 re f" becomes "/Artifact BMC", then the same text, then "EMC", each on its own
      // line.
      if (in_path && marked == 0 && !in_text) {
        insert_at(path_begin, kOpen);
        insert_at(at, kClose);
      }
      in_path = false;
    }
  }
  // Operands left without an operator mean that the content breaks off, so it is refused like an
  // unclosed sequence.
  if (marked != 0 || in_text || nested != 0 || !operands.empty()) return std::nullopt;
  out.append(c.substr(copied));
  return changed;
}

// On success `at` stands behind the digits, which lets callers read numbers in a row. A word such
// as "trailer" gives nothing, and the table loops end on that.
std::optional<std::size_t> number_at(std::string_view text, std::size_t& at) {
  while (at < text.size() && is_space(text[at])) ++at;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + at) return std::nullopt;
  at = static_cast<std::size_t>(end - text.data());
  return value;
}

// Inflated into the string itself, which grows as it fills: a page's
// content is some four times its compressed size.
std::optional<std::string> inflated(std::string_view data) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  std::string out;
  // zlib declares the input pointer without const here, but inflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  std::size_t filled = 0;
  while (status == Z_OK) {
    // For 3000 compressed bytes the sizes tried are 12000, 24000, 48000 and so on. Growing may
    // move the string, so the output pointer is set anew from `filled` in each round.
    out.resize(std::max<std::size_t>(4096, std::max(out.size() * 2, data.size() * 4)));
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
    stream.avail_out = static_cast<uInt>(out.size() - filled);
    status = inflate(&stream, Z_NO_FLUSH);
    filled = out.size() - stream.avail_out;
  }
  inflateEnd(&stream);
  // Data that breaks off stops making progress, which ends the loop with a status other than the
  // stream's end.
  if (status != Z_STREAM_END) return std::nullopt;
  out.resize(filled);
  return out;
}

std::optional<std::string> deflated(std::string_view data) {
  // The bound is enough for the worst case; compress2 then sets `size` to the length really used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// The document's objects by number, where the cross-reference table puts
// them (npos: not in use), and where the table itself is.
struct Objects {
  std::vector<std::size_t> offsets;
  std::size_t xref = 0;        // "xref"
  std::size_t start_xref = 0;  // "startxref"
};

// Checks the table's shape and offsets once, so that the later steps can index by them.
std::optional<Objects> read_objects(std::string_view pdf) {
  constexpr std::string_view kStartXref = "startxref";
  Objects objects;
  objects.start_xref = pdf.rfind(kStartXref);
  if (objects.start_xref == std::string_view::npos) return std::nullopt;
  std::size_t at = objects.start_xref + kStartXref.size();
  const std::optional<std::size_t> xref = number_at(pdf, at);
  if (!xref || *xref >= objects.start_xref || pdf.substr(*xref, 5) != "xref\n") return std::nullopt;
  objects.xref = *xref;
  at = *xref + 5;
  for (;;) {
    std::size_t cursor = at;
    const std::optional<std::size_t> first = number_at(pdf, cursor);
    const std::optional<std::size_t> count = number_at(pdf, cursor);
    if (!first || !count) break;
    while (cursor < pdf.size() && pdf[cursor] != '\n') ++cursor;
    ++cursor;
    // The vector is indexed by object number, so it grows to the highest number seen: a subsection
    // "0 5" needs five places.
    if (objects.offsets.size() < *first + *count) objects.offsets.resize(*first + *count, std::string_view::npos);
    for (std::size_t i = 0; i < *count; ++i, cursor += 20) {
      if (cursor + 20 > pdf.size()) return std::nullopt;
      if (pdf[cursor + 17] != 'n') continue;
      std::size_t offset_at = cursor;
      const std::optional<std::size_t> offset = number_at(pdf, offset_at);
      // Objects must start before the table, because object_text takes the table as the end of the
      // last one.
      if (!offset || *offset >= *xref) return std::nullopt;
      objects.offsets[*first + i] = *offset;
    }
    at = cursor;
  }
  return objects;
}

// An object's text, from "N 0 obj" to where the next object or the
// cross-reference table starts.
std::optional<std::string_view> object_text(std::string_view pdf, const Objects& objects, std::size_t number) {
  if (number >= objects.offsets.size() || objects.offsets[number] == std::string_view::npos) return std::nullopt;
  const std::size_t begin = objects.offsets[number];
  std::size_t end = objects.xref;
  // Objects need not stand in the order of their numbers, so the nearest higher offset is searched
  // for. With offsets 15, 900 and 400 and the table at 1200, the object at 400 ends at 900.
  for (const std::size_t offset : objects.offsets) {
    if (offset != std::string_view::npos && offset > begin) end = std::min(end, offset);
  }
  return pdf.substr(begin, end - begin);
}

// The number of the object a key of an object's dictionary refers to ("/Contents 12 0 R").
std::optional<std::size_t> reference(std::string_view object, std::string_view key) {
  const std::size_t found = object.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  std::size_t at = found + key.size();
  const std::optional<std::size_t> number = number_at(object, at);
  std::size_t generation_at = at;
  // An absent generation also compares unequal to 0, so a direct value such as "/Length 120
  // /Filter" is refused here.
  if (!number || number_at(object, generation_at) != 0) return std::nullopt;
  while (generation_at < object.size() && is_space(object[generation_at])) ++generation_at;
  if (object.substr(generation_at, 1) != "R") return std::nullopt;
  return number;
}

// A change of the document's text: `length` bytes at `at` become `text`.
struct Edit {
  std::size_t at;
  std::size_t length;
  std::string text;
};

// The document with `edits` (none overlapping, all before the
// cross-reference table) made, and the table and its start moved to match.
std::string edited(std::string_view pdf, const Objects& objects, std::vector<Edit> edits) {
  // Edits arrive page by page, with the length before the stream, which need not be their order in
  // the document; the copying below needs rising positions.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
  // Takes an offset of the input to its place in the result by adding up the growth of the edits
  // before it. The sum is signed because a stream can shrink: 500 bytes becoming 460 move an
  // object from 2000 to 1960.
  auto moved = [&](std::size_t offset) {
    long long shift = 0;
    for (const Edit& edit : edits) {
      if (edit.at < offset) shift += static_cast<long long>(edit.text.size()) - static_cast<long long>(edit.length);
    }
    return static_cast<std::size_t>(static_cast<long long>(offset) + shift);
  };
  std::string out;
  out.reserve(pdf.size() + pdf.size() / 4);
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    out.append(pdf.substr(copied, edit.at - copied));
    out += edit.text;
    copied = edit.at + edit.length;
  }
  // Worked out before the rest is appended: what is written so far plus the unchanged stretch up
  // to the old table.
  const std::size_t xref = out.size() + (objects.xref - copied);
  out.append(pdf.substr(copied, objects.start_xref - copied));
  // Each entry of the table, "oooooooooo ggggg n \n", at the object's new place.
  std::size_t at = xref + 5;
  // The table was copied unchanged and read_objects has checked its extent, so the entries are not
  // tested against the end again.
  for (;;) {
    std::size_t cursor = at;
    const std::optional<std::size_t> first = number_at(out, cursor);
    const std::optional<std::size_t> count = number_at(out, cursor);
    if (!first || !count) break;
    while (cursor < out.size() && out[cursor] != '\n') ++cursor;
    ++cursor;
    for (std::size_t i = 0; i < *count; ++i, cursor += 20) {
      if (out[cursor + 17] != 'n') continue;
      std::array<char, 16> offset{};
      std::snprintf(offset.data(), offset.size(), "%010zu", moved(objects.offsets[*first + i]));
      // Ten digits replace ten, so the table keeps its size and `cursor` stays right.
      out.replace(cursor, 10, offset.data(), 10);
    }
    at = cursor;
  }
  out += "startxref\n" + std::to_string(xref);
  std::size_t tail = objects.start_xref + std::string_view("startxref").size();
  // Called only to move `tail` over the old number; what follows it is then copied as it was.
  number_at(pdf, tail);
  out.append(pdf.substr(tail));
  return out;
}

}  // namespace

// The same change as for a whole document, without the finding on colour, which only matters to
// the page's group.
std::optional<std::string> gray_text_and_artifacts(std::string_view content) {
  std::optional<Changed> changed = change_content(content);
  if (!changed) return std::nullopt;
  return std::move(changed->content);
}

std::optional<std::string> with_gray_text_and_artifacts(std::string_view pdf) {
  const std::optional<Objects> objects = read_objects(pdf);
  if (!objects) return std::nullopt;
  std::vector<Edit> edits;
  std::vector<std::size_t> changed_contents;  // each page's own, as cairo writes them
  for (std::size_t number = 0; number < objects->offsets.size(); ++number) {
    const std::optional<std::string_view> page = object_text(pdf, *objects, number);
    if (!page) continue;
    constexpr std::string_view kPage = "/Type /Page";
    const std::size_t type = page->find(kPage);
    if (type == std::string_view::npos || type + kPage.size() >= page->size()) continue;
    const char after = (*page)[type + kPage.size()];
    // The search text is also the beginning of "/Type /Pages". The character after it tells them
    // apart: an "s" there means a node of the page tree, which is passed over.
    if (!is_space(after) && after != '/' && after != '>') continue;
    // The content stream, and the object its length is.
    const std::optional<std::size_t> contents = reference(*page, "/Contents");
    // Two pages sharing one stream would produce two edits at the same place, and edits must not
    // overlap.
    if (!contents || std::find(changed_contents.begin(), changed_contents.end(), *contents) != changed_contents.end()) {
      return std::nullopt;
    }
    changed_contents.push_back(*contents);
    const std::optional<std::string_view> stream = object_text(pdf, *objects, *contents);
    if (!stream || stream->find("/Filter /FlateDecode") == std::string_view::npos) return std::nullopt;
    const std::optional<std::size_t> length_object = reference(*stream, "/Length");
    if (!length_object) return std::nullopt;
    const std::optional<std::string_view> length_text = object_text(pdf, *objects, *length_object);
    if (!length_text) return std::nullopt;
    std::size_t value_at = length_text->find("obj");
    if (value_at == std::string_view::npos) return std::nullopt;
    // The length object reads like "7 0 obj", then the number. The search starts behind "obj" so
    // as not to pick up the object's own number, and afterwards `value_at` stands at the end of
    // the digits.
    value_at += 3;
    const std::optional<std::size_t> length = number_at(*length_text, value_at);
    const std::size_t data = stream->find("stream\n");
    // The 7 is the length of "stream" with its line end. The data must fit within the object's
    // text, or the stated length is wrong for this stream.
    if (!length || data == std::string_view::npos || data + 7 + *length > stream->size()) return std::nullopt;

    const std::optional<std::string> content = inflated(stream->substr(data + 7, *length));
    if (!content) return std::nullopt;
    const std::optional<Changed> changed = change_content(*content);
    if (!changed) return std::nullopt;
    std::optional<std::string> packed = deflated(changed->content);
    if (!packed) return std::nullopt;
    // Positions found in an object's text count from the object's start, so its offset is added to
    // get a place in the document.
    const std::size_t stream_at = objects->offsets[*contents] + data + 7;
    const std::size_t length_at = objects->offsets[*length_object];
    std::size_t digits_at = length_text->find("obj") + 3;
    while (is_space((*length_text)[digits_at])) ++digits_at;
    // The length changes together with the stream. The number may gain or lose digits, as from
    // 1234 to 987, and `edited` accounts for that shift as well.
    edits.push_back({length_at + digits_at, value_at - digits_at, std::to_string(packed->size())});
    edits.push_back({stream_at, *length, std::move(*packed)});
    // Blended in grey when all of it is grey: the same picture, in one ink.
    constexpr std::string_view kRgbGroup = "/CS /DeviceRGB";
    const std::size_t group = page->find("/Group");
    // Searched from the group onwards, so that a colour space named earlier in the page object is
    // not taken for the group's.
    const std::size_t space = group == std::string_view::npos ? group : page->find(kRgbGroup, group);
    // Decided for each page by itself: one with colour, an image or a shading keeps its RGB group.
    if (changed->grey_only && space != std::string_view::npos) {
      edits.push_back({objects->offsets[number] + space, kRgbGroup.size(), "/CS /DeviceGray"});
    }
  }
  // Reached only when no page was refused; with no edits the document keeps its objects and
  // offsets.
  return edited(pdf, *objects, std::move(edits));
}

}  // namespace affinity::pdf
