/*
 * Runs the report's chapters from a constant table, so that one routine can serve chapters that
 * differ in their passages and keys. For each row it shows the heading, classifies both persons
 * into letters, emits the passages the row asks for and ends with the pair passage. The letters
 * and the next passage's settings live in the shared RunState, so settings have to be in place
 * before a passage is emitted, and the pair key must be built after the pair-order rule has run.
 * The same table also yields the list of text bases and a classification that emits nothing.
 */
#include "chapters/chapters.h"

#include <algorithm>
#include <stdexcept>

#include "chapters/chapter_rules.h"
#include "chapters/key_scheme.h"
#include "report/layout.h"
#include "report/passage.h"
#include "report/run.h"

namespace affinity::chapters {
namespace {

// Adapts classify_6p1 to the table's function pointer type, which has a record parameter. The
// record stays unnamed because this chapter's letters depend on the profile alone.
Letters classify_6p1_of_record(const Profile& profile, const HandOffRecord&, ClassifyTrace* trace) {
  return classify_6p1(profile, trace);
}

// 6P1 rewrites the letter pair behind the body key.
std::string remap_6p1_key(std::string pair_key, std::vector<report::KeyStep>* steps) {
  // Relies on the body key being two characters long. "61E-S" splits into "61" and "E-S", the
  // letter pair becomes "E-J", and the result is "61E-J". The rows of the letter table would not
  // match with "61" still in front.
  return pair_key.substr(0, 2) + remap_6p1(pair_key.substr(2), steps);
}

// The order of the rows is the order of the report, of the text bases and of classify_all. A field
// a row leaves out keeps its default from Chapter: 2P2 has no rewrite and looks up its pair key as
// built, and 3P2 has no second-person mark, so both persons share one passage key.
constexpr Chapter kChapters[] = {
    {.code = "2P2",
     .heading = {.text_base_name = "2P2", .heading_key = "H2P2", .section_level = 4},
     .classify_letters = classify_2p2,
     .letters = letters_2p2,
     .rules = rules_2p2,
     .person_passages = true,
     .second_person_mark = "X",
     .body_key = "22"},
    {.code = "2P1",
     .heading = {.text_base_name = "2P1", .heading_key = "H2P1", .spacing_before = 3, .section_level = 1},
     .classify_letters = classify_2p1,
     .letters = letters_2p1,
     .rules = rules_2p1,
     .person_passages = true,
     .second_person_mark = "X",
     .body_key = "21",
     .rewrite = remap_2p1,
     .separator = true},
    {.code = "2P4",
     .heading = {.text_base_name = "2P4A", .heading_key = "H2P4", .section_level = 4},
     .classify_letters = classify_2p4,
     .letters = letters_2p4,
     .rules = rules_2p4,
     .pair_occurs = pair_occurs_2p4,
     .person_passages = true,
     .second_person_mark = "X",
     .body_key = "24",
     .rewrite = remap_2p4},
    {.code = "2P6",
     .heading = {.text_base_name = "2P6", .heading_key = "H2P6", .spacing_before = 3, .section_level = 1},
     .classify_letters = classify_2p6,
     .letters = letters_2p6,
     .rules = rules_2p6,
     .person_passages = true,
     .second_person_mark = "X",
     .body_key = "26",
     .rewrite = remap_2p6,
     .separator = true},
    {.code = "3P2",
     .heading = {.text_base_name = "3P2A", .heading_key = "H3P2", .section_level = 4},
     .classify_letters = classify_3p2,
     .letters = letters_3p2,
     .rules = rules_3p2,
     .person_passages = true,
     .both_persons_passage = true,
     .main_number_passages = true,
     .body_key = "32",
     .rewrite = remap_3p2},
    {.code = "3P3",
     .heading = {.text_base_name = "3P3", .heading_key = "H3P3", .spacing_before = 3, .section_level = 1},
     .classify_letters = classify_3p3,
     .letters = letters_3p3,
     .rules = rules_3p3,
     .body_key = "33",
     .rewrite = remap_3p3,
     .separator = true},
    {.code = "6P1",
     .heading = {.text_base_name = "6P1A", .heading_key = "H6P1", .section_level = 3},
     .classify_letters = classify_6p1_of_record,
     .letters = letters_6p1,
     .rules = rules_6p1,
     .opening_key = "C1",
     .body_key = "61",
     .rewrite = remap_6p1_key},
};
constexpr std::size_t kChapterCount = std::size(kChapters);

// The introduction's base, then each chapter's base the first time it comes.
constexpr auto kReportBases = [] {
  // The array has room for every base being different, and the count says how much of it is used.
  // The introduction and chapter 6P1 share "6P1A", so 7 of the 8 places are filled.
  std::array<std::string_view, kChapterCount + 1> bases{};
  std::size_t count = 0;
  bases[count++] = kIntroductionBase;
  for (const Chapter& c : kChapters) {
    // Searches only the filled part; an end result means the base is new. The first appearance
    // fixes the place, which keeps the order of first reading.
    if (std::find(bases.begin(), bases.begin() + count, c.heading.text_base_name) == bases.begin() + count) {
      bases[count++] = c.heading.text_base_name;
    }
  }
  return std::pair{bases, count};
}();

// Emits `key` with the names filled in or not.
void emit_key(report::RunState& run, const std::string& key, bool fill_names) {
  // emit_passage takes its settings from the run, so both are set anew for every key. The spacing
  // is not touched here: a caller that wants blank lines sets it just before.
  run.passage.fill_names = fill_names ? 1 : 0;
  run.passage.passage_key = key;
  report::emit_passage(run);
}

// The main-number passage of person p: two blank lines before it, the names
// filled in.
void emit_main_number_passage(report::RunState& run, int p, std::string_view role) {
  run.passage.spacing_before = 2;
  emit_key(run, main_number_key(run.record, run.profile.persons[p], p, role), true);
}

// After the passage of both persons: one main-number passage for both when
// their keys are equal (role "P"), else one for each person who has one ("M"
// for the first, "N" for the second).
void main_number_passages_of_both(report::RunState& run) {
  const std::array<bool, 2> flags = {main_number_flag(run.profile.persons[0]),
                                     main_number_flag(run.profile.persons[1])};
  // The keys are compared with an empty role, since "M" and "N" in them would make them differ for
  // every pair of persons. The key is built only for persons whose main number qualifies.
  if (flags[0] && flags[1] &&
      main_number_key(run.record, run.profile.persons[0], 0, "") ==
          main_number_key(run.record, run.profile.persons[1], 1, "")) {
    emit_main_number_passage(run, 0, "P");
    return;
  }
  // Reached when the keys differ or at most one person qualifies; with neither, nothing is
  // emitted.
  if (flags[0]) emit_main_number_passage(run, 0, "M");
  if (flags[1]) emit_main_number_passage(run, 1, "N");
}

}  // namespace

// In 2P1 the letter "U" gives "21U" for the first person and "21UX" for the second.
std::string Chapter::person_key(std::string_view letter, int person) const {
  std::string key(body_key);
  key += letter;
  if (person == 1) key += second_person_mark;
  return key;
}

// In 3P2 the letter "T" gives "32TT", without the hyphen of a pair key.
std::string Chapter::both_persons_key(std::string_view letter) const {
  std::string key(body_key);
  key += letter;
  key += letter;
  return key;
}

std::string Chapter::pair_key(std::string_view first, std::string_view second,
                              std::vector<report::KeyStep>* steps) const {
  // The namespace is spelled out because the member of the same name would otherwise hide the free
  // function. In 6P1 the letters "E" and "S" give "61E-S", which the row's rewrite turns into
  // "61E-J".
  std::string key = chapters::pair_key(body_key, first, second);
  return rewrite ? rewrite(std::move(key), steps) : key;
}

std::span<const Chapter> chapter_table() { return kChapters; }

// The reference points into the constant table and stays valid for the whole run. An unknown code
// throws instead of returning a fallback.
const Chapter& chapter(std::string_view code) {
  for (const Chapter& c : kChapters) {
    if (c.code == code) return c;
  }
  throw std::logic_error("no chapter " + std::string(code));
}

std::span<const std::string_view> report_bases() {
  return std::span<const std::string_view>(kReportBases.first.data(), kReportBases.second);
}

void run_chapter(report::RunState& run, const Chapter& c) {
  // Every line of the chapter, its heading or not, is the chapter's.
  struct InChapter {
    // The destructor clears the code on every way out, including an exception from a passage, so
    // later lines are not credited to this chapter.
    report::RunState& run;
    ~InChapter() { run.chapter_code = {}; }
  } in_chapter{run};
  run.chapter_code = c.code;
  emit_chapter_heading(run, c.heading);
  if (!c.opening_key.empty()) {
    report::blank_lines(run, 1);
    report::person_heading(run, 2);
    emit_key(run, std::string(c.opening_key), true);
  }

  // Stored in the run so that the pair-order rule can exchange the letters in place. `letters` is
  // a reference and sees the exchange, while `equal` is taken before it, which does no harm
  // because swapping two letters does not change whether they match.
  run.chapter_letters = c.classify(run.profile, run.record);
  const Letters& letters = run.chapter_letters;
  const bool equal = letters[0] == letters[1];
  bool pair_with_names = true;
  if (!c.opening_key.empty()) {
    // Under the heading of both persons already shown.
    report::pair_order_rule(run);
  } else if (!c.person_passages) {
    report::pair_heading(run);
  } else if (equal) {
    report::person_heading(run, 2);
    // Without a passage of both persons, the pair passage follows the heading directly and keeps
    // its names.
    if (c.both_persons_passage) {
      emit_key(run, c.both_persons_key(letters[0]), false);
      if (c.main_number_passages) main_number_passages_of_both(run);
      run.passage.spacing_before = 2;
      pair_with_names = false;
    }
  } else {
    constexpr std::string_view kRoles[] = {"M", "N"};
    for (const int p : {0, 1}) {
      report::person_heading(run, p);
      emit_key(run, c.person_key(letters[p], p), false);
      if (c.main_number_passages && main_number_flag(run.profile.persons[p])) {
        emit_main_number_passage(run, p, kRoles[p]);
      }
    }
    // May exchange the letters and select the exchanged names.
    report::pair_heading(run);
  }
  // Built last, from the letters as the pair-order rule left them; built earlier, the key could
  // have the higher letter first.
  emit_key(run, c.pair_key(letters[0], letters[1], run.key_steps), pair_with_names);
  if (c.separator) report::chapter_separator(run);
}

void run_chapters(report::RunState& run) {
  for (const Chapter& c : kChapters) run_chapter(run, c);
}

// Works without a RunState, so it emits nothing and applies no pair-order rule: first and second
// person stay in their places.
std::vector<std::pair<std::string, Letters>> classify_all(const Profile& profile,
                                                          const HandOffRecord& record) {
  std::vector<std::pair<std::string, Letters>> letters;
  letters.reserve(kChapterCount);
  for (const Chapter& c : kChapters) letters.emplace_back(std::string(c.code), c.classify(profile, record));
  return letters;
}

}  // namespace affinity::chapters
