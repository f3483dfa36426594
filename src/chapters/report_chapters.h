#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chapters/chapters.h"
#include "chapters/explanation.h"
#include "chapters/reachable_keys.h"
#include "report/key_step.h"
#include "affinity/record.h"
#include "profile/profile.h"

namespace affinity::report { struct ReportRun; }

// The seven chapters one by one: the letter of a person (p = 0 or 1, read
// with that person's profile and the record's letter counts, core numbers,
// extra and main numbers), the rewriting of the chapter's pair keys, and the
// chapter run itself, which leaves the letters in run.chapter_letters. With a
// trace, a letter notes its working values, their adjustments and the rows
// of the chapter's table that held; with steps, a rewrite of a pair key notes
// the row that made it. The keys function adds every key the chapter can
// look up after its heading.
namespace affinity::chapters {

// 2P2: indicators 5 and 6 with the marks of the digit groups 2-6-9, 3-5 and 1-4-7-8.
std::string letter_2p2(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p2(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
void chapter_2p2(report::ReportRun& run);
void keys_2p2(KeyCollector& keys);

// 2P1: indicators 0 and 5 with the grades of 2-6-9 and of 7.
std::string letter_2p1(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p1(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::string remap_2p1(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);
void chapter_2p1(report::ReportRun& run);
void keys_2p1(KeyCollector& keys);

// 2P4: a letter per name variant, the higher-ranked one wins; two "V" become two "U".
inline constexpr std::string_view kRank2p4 = "UVQRSTJKLN";
std::string variant_letter_2p4(const HandOffRecord& record, const profile::PersonProfile& person,
                               int p, int v,
                               RuleTableTrace* trace = nullptr);
std::string letter_2p4(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p4(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::string remap_2p4(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);
void chapter_2p4(report::ReportRun& run);
void keys_2p4(KeyCollector& keys);

// 2P6: a letter per name variant from indicators 0 and 5, the 6-9 mark and the number mark.
inline constexpr std::string_view kRank2p6 = "PNJKMLEFHG";
std::string variant_letter_2p6(const HandOffRecord& record, const profile::PersonProfile& person,
                               int p, int v,
                               RuleTableTrace* trace = nullptr);
std::string letter_2p6(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p6(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::string remap_2p6(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);
void chapter_2p6(report::ReportRun& run);
void keys_2p6(KeyCollector& keys);

// 3P2: indicator 1 and the marks of 1, 4 and 8; main-number passages.
std::string letter_3p2(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_3p2(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::string remap_3p2(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);
// The pair key when both letters are equal: "32T-T" is looked up as "32V-V".
std::string equal_pair_key_3p2(std::string_view letter, std::vector<report::KeyStep>* steps = nullptr);
// The main number is one of indicator 1's digits 1, 4, 8.
bool main_number_flag(const profile::PersonProfile& person);
// "32" + role + level ("C" used as "B") + the main number's value (8 as 1, 22 as 4).
std::string main_number_key(char level, int main_number, std::string_view role);
// The same with the person's combined level of indicator 1 and main number.
std::string main_number_key(const HandOffRecord& record, const profile::PersonProfile& person,
                            int p, std::string_view role);
void chapter_3p2(report::ReportRun& run);
void keys_3p2(KeyCollector& keys);

// 3P3: the numbers 1 and 8 within indicator 1, a letter per name variant.
inline constexpr std::string_view kRank3p3 = "TUQRSMNPJKL";
std::string variant_letter_3p3(const HandOffRecord& record, const profile::PersonProfile& person,
                               int p, int v,
                               RuleTableTrace* trace = nullptr);
std::string letter_3p3(const HandOffRecord& record, const profile::PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_3p3(const profile::Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::string remap_3p3(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);
void chapter_3p3(report::ReportRun& run);
void keys_3p3(KeyCollector& keys);

// 6P1: the pattern of the combined levels of indicators 0 to 3.
std::string letter_6p1(const profile::PersonProfile& person, PersonTrace* trace = nullptr);
Letters classify_6p1(const profile::Profile& profile, ClassifyTrace* trace = nullptr);
// Rewrites the letter pair "E-S" and the like, before "61" is put in front.
std::string remap_6p1(std::string letter_pair, std::vector<report::KeyStep>* steps = nullptr);
void chapter_6p1(report::ReportRun& run);
void keys_6p1(KeyCollector& keys);

}  // namespace affinity::chapters
