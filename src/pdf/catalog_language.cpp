/*
 * Adds a language entry to a finished PDF by editing its text, and formats a time for the
 * document's metadata. The new bytes go in right behind the catalog's type, so the objects after
 * that point, the cross-reference table and the number after startxref shift by one and the same
 * length. Positions are read from the untouched input and written into a copy, which is why a
 * place in the copy is the input's place plus the inserted length.
 */
#include "pdf/catalog_language.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace affinity::pdf {
namespace {

// A text as a PDF literal string.
std::string literal(std::string_view text) {
  // Parentheses and the backslash are escaped because they delimit or escape within the string:
  // a(b becomes (a\(b).
  std::string out = "(";
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// Leaves `at` just behind the digits when a number is read. A failed read may still have moved it
// over the blanks.
std::optional<std::size_t> number_at(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + at) return std::nullopt;
  at = static_cast<std::size_t>(end - text.data());
  return value;
}

}  // namespace

std::string iso_time(long long seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (::gmtime_r(&time, &utc) == nullptr) return {};
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text.data(), length);
}

std::optional<std::string> with_catalog_language(std::string_view pdf, std::string_view lang) {
  constexpr std::string_view kCatalog = "/Type /Catalog";
  constexpr std::string_view kStartXref = "startxref";
  const std::size_t catalog = pdf.rfind(kCatalog);
  const std::size_t start_xref = pdf.rfind(kStartXref);
  if (catalog == std::string_view::npos || start_xref == std::string_view::npos || start_xref < catalog) {
    return std::nullopt;
  }
  const std::size_t insert_at = catalog + kCatalog.size();
  const std::string inserted = "\n   /Lang " + literal(lang);
  std::size_t at = start_xref + kStartXref.size();
  const std::optional<std::size_t> xref = number_at(pdf, at);
  // The table must lie behind the insertion point, since the rewriting below takes it to move by
  // the full inserted length.
  if (!xref || *xref <= insert_at || pdf.substr(*xref, 5) != "xref\n") return std::nullopt;

  std::string out;
  out.reserve(pdf.size() + inserted.size());
  out.append(pdf.substr(0, insert_at));
  out += inserted;
  out.append(pdf.substr(insert_at));
  // Each entry of the table, "oooooooooo ggggg n \n": the objects after the
  // catalog's start move by what was put in.
  at = *xref + 5;
  // One round for each subsection, headed by its first object number and its count. The loop ends
  // where two numbers can no longer be read, as at the trailer.
  for (;;) {
    std::size_t cursor = at;
    const std::optional<std::size_t> first = number_at(pdf, cursor);
    const std::optional<std::size_t> count = number_at(pdf, cursor);
    if (!first || !count) break;
    while (cursor < pdf.size() && pdf[cursor] != '\n') ++cursor;
    ++cursor;
    for (std::size_t i = 0; i < *count; ++i, cursor += 20) {
      if (cursor + 20 > pdf.size() || pdf[cursor + 17] != 'n') continue;
      std::size_t offset_at = cursor;
      const std::optional<std::size_t> offset = number_at(pdf, offset_at);
      if (!offset) return std::nullopt;
      // The catalog itself starts before the insertion and keeps its offset. With "en" the
      // insertion is 14 bytes long, so an object at 5000 gets 0000005014.
      if (*offset > insert_at) {
        std::array<char, 16> moved{};
        std::snprintf(moved.data(), moved.size(), "%010zu", *offset + inserted.size());
        out.replace(cursor + inserted.size(), 10, moved.data(), 10);
      }
    }
    at = cursor;
  }
  const std::string moved_xref = std::to_string(*xref + inserted.size());
  std::size_t value_at = start_xref + inserted.size() + kStartXref.size();
  while (out[value_at] == ' ' || out[value_at] == '\r' || out[value_at] == '\n') ++value_at;
  // The new number may be longer than the old, as when 995 becomes 1009, so the old digits' count
  // says how much to replace.
  out.replace(value_at, std::to_string(*xref).size(), moved_xref);
  return out;
}

}  // namespace affinity::pdf
