/*
 * Renders a finished explanation in two forms, wrapped plain text and ordered JSON. Both walk the
 * same data, from the persons to each chapter's rule tables, steps and keys, and neither changes
 * it or classifies anything again. Report texts arrive in code page 437 and are converted to UTF-8
 * before they are measured or stored, because the layout helpers count UTF-8 characters. The text
 * helpers append to one output string, and each line passes through add_line, which ends it.
 * Whether a text base was given decides if the keys are shown with their lookup results.
 */
#include "chapters/explain_render.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "base/cp437.h"
#include "profile/profile_json.h"

namespace affinity::chapters {
namespace {

using Json = nlohmann::ordered_json;
using profile::kBirth;
using profile::kCombined;
using profile::kCurrent;

// The column widths add up to the line: 34 + 2 * 23 = 80 for the persons and 24 + 2 * 28 = 80 for
// the indicators. Changing one means changing its partners.
constexpr std::size_t kWidth = 80;
constexpr std::size_t kLabelWidth = 34;   // the persons' table: label, then a column each
constexpr std::size_t kPersonWidth = 23;
constexpr std::size_t kIndicatorLabelWidth = 24;
constexpr std::size_t kIndicatorWidth = 28;
constexpr int kBarCells = 10;              // ten points a cell, 0 to 100

std::string utf8(std::string_view cp437) { return base::cp437_to_utf8(cp437); }

// `text` cut or padded to `width` characters (UTF-8 counted by characters).
std::string column(const std::string& text, std::size_t width) {
  // A byte of the form 10xxxxxx continues a character, and any other starts one. The cut is made
  // only where a character starts, so the last one kept has all its bytes. "Zoë" is four bytes but
  // three characters: at width 5 it gets two spaces.
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool starts_character = (byte & 0xC0) != 0x80;
    if (starts_character && count == width) break;
    if (starts_character) ++count;
    out += text[i];
  }
  // The count stops at the width, so this unsigned subtraction cannot wrap around.
  out.append(width - count, ' ');
  return out;
}

// Takes the line by value because it trims it. The padding that column adds at the end of a row
// disappears here, and a line of spaces alone becomes an empty one.
void add_line(std::string& out, std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out += line;
  out += '\n';
}

// Adds one for each byte that starts a character, the same test as in column, so that measuring
// and cutting agree.
std::size_t characters(const std::string& utf8_text) {
  std::size_t count = 0;
  for (const char c : utf8_text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The first `count` characters of `text`, and the rest.
std::pair<std::string, std::string> split_at(const std::string& text, std::size_t count) {
  const std::string head = column(text, count);
  std::size_t bytes = 0;
  for (std::size_t seen = 0; bytes < text.size(); ++bytes) {
    // `seen` goes up only at the start of a character, because && skips the right side on other
    // bytes. For "abcdef" and a count of 4 the loop stops at byte 4, leaving "ef". With no more
    // than `count` characters it runs to the end and the rest is empty.
    if ((static_cast<unsigned char>(text[bytes]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return {head, text.substr(bytes)};
}

// Words of `text` in lines of at most 80 columns: the first after `indent`,
// the others four further in; a word longer than a line is broken.
void add_wrapped(std::string& out, std::size_t indent, const std::string& text) {
  // `used` tracks the width of the line in characters, since the line's byte size would be too
  // large with accented letters. `empty` means that no word stands on the line yet, only its
  // indent.
  std::string line(indent, ' ');
  const std::size_t hanging = indent + 4;
  std::size_t used = indent;
  bool empty = true;
  std::size_t start = 0;
  // The test includes the end of the text, and start = end + 1 after the last word then ends the
  // loop. Empty text gives one blank line. Two spaces in a row give an empty word, which the inner
  // loop skips, so runs of spaces shrink to one.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    while (!word.empty()) {
      const std::size_t size = characters(word);
      // The 1 is the space before the word. A line that holds only its indent is not flushed, or a
      // very long word would leave a blank line before it.
      if (!empty && used + 1 + size > kWidth) {
        add_line(out, line);
        line = std::string(hanging, ' ');
        used = hanging;
        empty = true;
      }
      if (!empty) {
        line += ' ';
        ++used;
      }
      if (used + size <= kWidth) {
        line += word;
        used += size;
        word.clear();
      } else {
        // Reached only on a line without words, since a word that follows another has already been
        // found to fit. With indent 0, a word of 100 characters puts 80 on the first line and the
        // other 20 on the next, after four spaces. The indent must stay well below 80, or no room
        // would be left and the word would never get shorter.
        auto [head, rest] = split_at(word, kWidth - used);
        line += head;
        used = kWidth;
        word = std::move(rest);
      }
      empty = false;
    }
  }
  add_line(out, line);
}

// The first value is cut to 22 characters and followed by a space, so a long name cannot run into
// the second column.
void add_row(std::string& out, const std::string& label, const std::array<std::string, 2>& values) {
  add_line(out, column(label, kLabelWidth) + column(values[0], kPersonWidth - 1) + " " +
                    column(values[1], kPersonWidth));
}

template <typename Each>
std::array<std::string, 2> per_person(Each each) {
  return {each(0), each(1)};
}

// The separator is added once something has been written, so empty items at the front leave no
// separator behind.
std::string joined(const auto& items, std::string_view separator = " ") {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// Shows every digit, marked or not, so that a mark's position tells its digit. The parentheses are
// needed because + binds tighter than ?:.
std::string marks_text(const DigitMarks<int>& marks) {
  std::string out;
  for (int d = 1; d <= kMarkedDigits; ++d) out += (d > 1 ? " " : "") + std::to_string(digit_mark(marks, d));
  return out;
}

// Skips digits without a mark and therefore names the digit beside each one it shows. A person
// without marks gets "none", not an empty cell.
std::string karmic_text(const DigitMarks<std::string>& marks) {
  std::string out;
  for (int d = 1; d <= kMarkedDigits; ++d) {
    const std::string& mark = digit_mark(marks, d);
    if (mark.empty()) continue;
    if (!out.empty()) out += ", ";
    out += utf8(mark) + " at " + std::to_string(d);
  }
  return out.empty() ? "none" : out;
}

std::string cap_text(float cap) { return std::to_string(static_cast<int>(cap + 0.5f)); }

// Ten cells of ten points; a score past 100 (the sums) ends in "+".
std::string bar(int score) {
  // Clamping first keeps both fill lengths from going negative. The division drops the remainder,
  // so 79 fills seven cells and 100 all ten. A score of 130 fills ten and then has its last cell
  // replaced, giving "#########+".
  const int cells = std::clamp(score, 0, 100) / 10;
  std::string out(static_cast<std::size_t>(cells), '#');
  out.append(static_cast<std::size_t>(kBarCells - cells), '.');
  if (score > 100) out.back() = '+';
  return out;
}

// Counts bytes, which matches characters for the numbers passed in. Text that is too long is kept
// whole instead of cut, so no digit is lost.
std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void add_persons(std::string& out, const Explanation& e) {
  const auto& persons = e.profile.persons;
  const auto& record = e.record;
  add_row(out, "PERSONS", per_person([&](int p) { return utf8(persons[p].heading_name); }));
  add_row(out, "  age", per_person([&](int p) { return std::to_string(persons[p].age); }));
  add_row(out, "  main number (its digit)", per_person([&](int p) {
            return utf8(record.main_number[p]) + " (" + utf8(persons[p].main_digit) + ")";
          }));
  add_row(out, "  extra number", per_person([&](int p) { return std::to_string(record.extra_number[p]); }));
  add_row(out, "  letter counts of 1 to 9", per_person([&](int p) {
            std::string counts;
            for (int d = 1; d <= 9; ++d) counts += (d > 1 ? " " : "") + std::to_string(record.letter_count(p, d));
            return counts;
          }));
  for (const int v : {kBirth, kCurrent}) {
    add_row(out, v == kBirth ? "  core numbers, birth name" : "  core numbers, current name",
            per_person([&](int p) {
              std::string cores;
              for (const std::string& core : record.number_table[p][v][kCoreRow]) {
                // An empty core number is shown as "-", so the later ones keep their places in the
                // row.
                cores += (cores.empty() ? "" : " ") + (core.empty() ? std::string("-") : utf8(core));
              }
              return cores;
            }));
  }
  add_row(out, "  weight caps of indicators 0-3", per_person([&](int p) {
            std::string caps;
            for (const float cap : persons[p].weight_cap) caps += (caps.empty() ? "" : " ") + cap_text(cap);
            return caps;
          }));
  // Indexed by the variant itself, so birth, current and combined must be 0, 1 and 2 in that
  // order; the karmic rows below depend on the same.
  const char* kVariantRows[] = {"  repeat marks of 1 to 9, birth", "    current", "    combined"};
  for (int v = kBirth; v <= kCombined; ++v) {
    add_row(out, kVariantRows[v], per_person([&](int p) { return marks_text(persons[p].repeat_mark[v]); }));
  }
  const char* kKarmicRows[] = {"  karmic marks, birth", "    current", "    combined"};
  for (int v = kBirth; v <= kCombined; ++v) {
    add_row(out, kKarmicRows[v], per_person([&](int p) { return karmic_text(persons[p].karmic_mark[v]); }));
  }
}

void add_indicators(std::string& out, const Explanation& e) {
  const auto& persons = e.profile.persons;
  add_line(out, "INDICATORS: the combined score and level (birth score/current score)");
  add_line(out, std::string(kIndicatorLabelWidth, ' ') + column(utf8(persons[0].heading_name), kIndicatorWidth) +
                    column(utf8(persons[1].heading_name), kIndicatorWidth));
  for (int t = 0; t < kIndicators; ++t) {
    std::string line = column(right(std::to_string(t), 4) + " " + std::string(profile::kIndicatorNames[t]),
                              kIndicatorLabelWidth);
    for (int p = 0; p < kPersons; ++p) {
      const auto& person = persons[p];
      // The fixed part takes 18 characters: ten for the bar, three for the score, one for the
      // level and four spaces. Two scores of three digits with their slash add seven, so the cell
      // stays within its 28.
      const std::string cell = bar(person.indicator_score[kCombined][t]) + " " +
                               right(std::to_string(person.indicator_score[kCombined][t]), 3) + " " +
                               person.indicator_level[kCombined][t] + "  " +
                               std::to_string(person.indicator_score[kBirth][t]) + "/" +
                               std::to_string(person.indicator_score[kCurrent][t]);
      // Only the first person's cell is padded, to make the second start in its column. The last
      // cell needs no padding.
      line += p == 0 ? column(cell, kIndicatorWidth) : cell;
    }
    add_line(out, line);
  }
}

std::string in_quotes(std::string_view letter) { return "\"" + utf8(letter) + "\""; }

std::string values_text(const std::vector<NamedValue>& values) {
  std::vector<std::string> parts;
  for (const NamedValue& value : values) parts.push_back(utf8(value.name) + " = " + utf8(value.value));
  return joined(parts, ", ");
}

void add_table(std::string& out, std::size_t indent, const RuleTableTrace& table) {
  for (const std::string& step : table.steps) add_wrapped(out, indent, "step: " + utf8(step));
  add_wrapped(out, indent, "values: " + values_text(table.values));
  // With no row held, the letter is the one the table started from. Returning here also keeps
  // back() below from being called on an empty list.
  if (table.matched.empty()) {
    add_wrapped(out, indent, "no rule held: the letter stays " +
                                 (table.start.empty() ? std::string("empty") : in_quotes(table.start)));
    return;
  }
  // The rows that held are listed in table order and the last one decides, so the final entry is
  // the one that gave the letter.
  const MatchedRule& decides = table.matched.back();
  add_wrapped(out, indent, "rule " + std::to_string(decides.order) + " gives " + in_quotes(decides.letter) +
                               ": " + utf8(decides.condition));
  if (table.matched.size() == 1) {
    add_wrapped(out, indent, "no other rule held");
    return;
  }
  // Lists every row but the deciding one. Writing i + 1 on the left avoids subtracting from an
  // unsigned size.
  for (std::size_t i = 0; i + 1 < table.matched.size(); ++i) {
    const MatchedRule& earlier = table.matched[i];
    add_wrapped(out, indent, "rule " + std::to_string(earlier.order) + " " + in_quotes(earlier.letter) +
                                 " held too, overridden by the later rule " + std::to_string(decides.order) +
                                 ": " + utf8(earlier.condition));
  }
}

std::string key_step_text(const report::KeyStep& step, bool with_text_base) {
  if (const auto* exchange = std::get_if<report::LetterExchange>(&step)) {
    return "pair order: " + in_quotes(exchange->after[0]) + " before " + in_quotes(exchange->after[1]) +
           ", the letters and the names exchanged";
  }
  if (const auto* rewrite = std::get_if<report::KeyRewrite>(&step)) {
    return "rewritten: " + utf8(rewrite->before) + " is looked up as " + utf8(rewrite->key) + " (row " +
           std::to_string(rewrite->row) + " of the chapter's key table)";
  }
  // The other two kinds have returned by now. Should the variant gain a fourth kind, std::get
  // would throw here until it gets a branch of its own.
  const auto& lookup = std::get<report::KeyLookup>(step);
  // Keys of up to six characters line up; a longer one is shown whole.
  const std::string key = utf8(lookup.key);
  std::string text = key.size() < 8 ? column(key, 8) : key;
  // Measures the key before conversion, where a character is one byte; the UTF-8 form could be
  // longer. The test comes before the one for a text base, so a key that is too long is reported
  // even without one.
  if (lookup.key.size() > 6) return text + "  never found: longer than six characters";
  if (!with_text_base) return text;
  if (!lookup.found) return text + "  MISSING from " + utf8(lookup.text_base_name);
  return text + "  found, " + std::to_string(lookup.lines) + (lookup.lines == 1 ? " line" : " lines");
}

void add_chapter(std::string& out, const Explanation& e, const ChapterExplanation& chapter) {
  add_line(out, "");
  add_wrapped(out, 0, "CHAPTER " + chapter.code + " (text base " + chapter.text_base_name + "): letters " +
                          in_quotes(chapter.letters[0]) + " and " + in_quotes(chapter.letters[1]));
  for (int p = 0; p < kPersons; ++p) {
    const PersonTrace& person = chapter.classification.persons[p];
    add_line(out, "");
    add_wrapped(out, 0, utf8(e.profile.persons[p].heading_name) + ": " + in_quotes(person.letter));
    for (const RuleTableTrace& table : person.tables) {
      // A table without a name is shown directly under the person. A named one gets a line with
      // its own letter first and is indented two further, so several tables of one person stay
      // apart.
      if (table.name.empty()) {
        add_table(out, 2, table);
      } else {
        add_line(out, "  " + table.name + ": " +
                          (table.letter.empty() ? std::string("no letter") : in_quotes(table.letter)));
        add_table(out, 4, table);
      }
    }
    for (const std::string& step : person.steps) add_wrapped(out, 2, utf8(step));
  }
  for (const std::string& step : chapter.classification.steps) {
    add_line(out, "");
    add_wrapped(out, 0, "Both persons: " + utf8(step));
  }
  add_line(out, "");
  add_line(out, "  keys looked up, in order:");
  for (const report::KeyStep& step : chapter.keys) {
    // Lookup lines bypass the wrapping, which would shrink the padding after the key to one space
    // and break the column. Exchanges and rewrites are sentences and may wrap.
    if (std::holds_alternative<report::KeyLookup>(step)) {
      add_line(out, "    " + key_step_text(step, e.with_text_base));
    } else {
      add_wrapped(out, 4, key_step_text(step, e.with_text_base));
    }
  }
}

// The JSON library expects UTF-8 strings and by default throws on invalid ones when writing them
// out, so report texts are converted here first.
Json text(std::string_view cp437) { return utf8(cp437); }

Json texts(const std::vector<std::string>& items) {
  // Started as an array, so an empty list is written as [] and not as null.
  Json out = Json::array();
  for (const std::string& item : items) out.push_back(text(item));
  return out;
}

Json table_json(const RuleTableTrace& table) {
  Json out = Json::object();
  out["name"] = table.name;
  out["steps"] = texts(table.steps);
  Json values = Json::object();
  // The names become object keys, so a name that came twice in one table would keep only its later
  // value.
  for (const NamedValue& value : table.values) values[utf8(value.name)] = text(value.value);
  out["values"] = std::move(values);
  out["start"] = text(table.start);
  Json matched = Json::array();
  for (const MatchedRule& rule : table.matched) {
    matched.push_back({{"order", rule.order}, {"letter", text(rule.letter)}, {"condition", text(rule.condition)}});
  }
  out["matched"] = std::move(matched);
  out["letter"] = text(table.letter);
  return out;
}

Json key_json(const report::KeyStep& step, bool with_text_base) {
  Json out = Json::object();
  if (const auto* lookup = std::get_if<report::KeyLookup>(&step)) {
    out["kind"] = "lookup";
    out["text_base_name"] = text(lookup->text_base_name);
    out["key"] = text(lookup->key);
    // Left out without a text base, so that a key nobody looked for cannot be mistaken for a
    // missing one.
    if (with_text_base) {
      out["found"] = lookup->found;
      out["lines"] = lookup->lines;
    }
  } else if (const auto* exchange = std::get_if<report::LetterExchange>(&step)) {
    out["kind"] = "exchange";
    // A braced list of two plain strings becomes a JSON array; the library makes an object only
    // when each element is itself a pair starting with a string.
    out["before"] = {text(exchange->before[0]), text(exchange->before[1])};
    out["after"] = {text(exchange->after[0]), text(exchange->after[1])};
  } else {
    const auto& rewrite = std::get<report::KeyRewrite>(step);
    out["kind"] = "rewrite";
    out["before"] = text(rewrite.before);
    out["key"] = text(rewrite.key);
    out["row"] = rewrite.row;
  }
  return out;
}

}  // namespace

// Joins the sections in a fixed order: the title, both persons, the indicators, then the chapters
// as the explanation lists them. Each chapter starts with its own blank line, so none is added
// between them here.
std::string explanation_text(const Explanation& e) {
  std::string out;
  add_wrapped(out, 0, utf8(e.profile.pair_heading) + ": why each chapter letter, and the keys the report looks up;" +
                          " ages as of " + e.today + (e.with_text_base ? "" : "; no text base given"));
  add_line(out, "");
  add_persons(out, e);
  add_line(out, "");
  add_indicators(out, e);
  for (const ChapterExplanation& chapter : e.chapters) add_chapter(out, e, chapter);
  return out;
}

// Builds the object in the order its fields should be written, since ordered_json keeps the order
// of insertion.
Json explanation_json(const Explanation& e) {
  Json out = Json::object();
  out["today"] = e.today;
  out["with_text_base"] = e.with_text_base;
  Json names = Json::array();
  for (const std::string_view name : profile::kIndicatorNames) names.push_back(std::string(name));
  out["indicator_names"] = std::move(names);

  // Starts from the persons as the profile's own JSON gives them and adds what only the record
  // holds. The entries must be in the order of the person index, because the record's values are
  // matched by position.
  Json persons = profile::profile_json(e.profile)["persons"];
  for (int p = 0; p < kPersons; ++p) {
    Json& person = persons[static_cast<std::size_t>(p)];
    person["extra_number"] = e.record.extra_number[p];
    person["letter_counts"] = e.record.letter_counts[p];
    Json cores = Json::array();
    // Gives two rows, the birth name first and the current name second. Unlike in the text form,
    // an empty core number stays an empty string.
    for (const int v : {kBirth, kCurrent}) {
      Json row = Json::array();
      for (const std::string& core : e.record.number_table[p][v][kCoreRow]) row.push_back(text(core));
      cores.push_back(std::move(row));
    }
    person["core_numbers"] = std::move(cores);
  }
  out["persons"] = std::move(persons);

  Json chapters = Json::array();
  for (const ChapterExplanation& chapter : e.chapters) {
    Json c = Json::object();
    c["code"] = chapter.code;
    c["text_base_name"] = chapter.text_base_name;
    c["letters"] = {text(chapter.letters[0]), text(chapter.letters[1])};
    Json people = Json::array();
    for (const PersonTrace& person : chapter.classification.persons) {
      Json tables = Json::array();
      for (const RuleTableTrace& table : person.tables) tables.push_back(table_json(table));
      people.push_back({{"letter", text(person.letter)}, {"tables", std::move(tables)}, {"steps", texts(person.steps)}});
    }
    c["persons"] = std::move(people);
    c["steps"] = texts(chapter.classification.steps);
    Json keys = Json::array();
    // The keys keep the order in which they were noted, with exchanges and rewrites standing
    // between the lookups they affect.
    for (const report::KeyStep& step : chapter.keys) keys.push_back(key_json(step, e.with_text_base));
    c["keys"] = std::move(keys);
    chapters.push_back(std::move(c));
  }
  out["chapters"] = std::move(chapters);
  return out;
}

}  // namespace affinity::chapters
