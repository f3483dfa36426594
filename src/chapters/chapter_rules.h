#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chapters/chapters.h"
#include "chapters/explanation.h"
#include "report/key_step.h"
#include "affinity/record.h"
#include "profile/profile.h"

// Each chapter's own rules, which its row in the chapter table (chapters.h)
// points to: the letter of a person (p = 0 or 1, read with that person's
// profile and the record's letter counts, core numbers, extra and main
// numbers), every letter the chapter's table can give, and the rewriting of
// the chapter's pair keys. With a trace, a letter notes its working values,
// their adjustments and the rows of the chapter's table that held; with
// steps, a rewrite of a pair key notes the row that made it.
namespace affinity::chapters {

// The age (this year minus the year of birth) from which a person's main digit
// lifts a weak level to "B" in 2P1, 2P2, 2P4 and 2P6.
inline constexpr int kLiftAge = 40;
inline bool reaches_lift_age(const PersonProfile& person) { return person.age >= kLiftAge; }

// 2P2: indicators 5 and 6 with the marks of the digit groups 2-6-9, 3-5 and 1-4-7-8.
std::string letter_2p2(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p2(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_2p2();
std::vector<MatchedRule> rules_2p2();

// 2P1: indicators 0 and 5 with the grades of 2-6-9 and of 7.
std::string letter_2p1(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p1(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_2p1();
std::vector<MatchedRule> rules_2p1();
std::string remap_2p1(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);

// 2P4: a letter per name variant, the higher-ranked one wins; two "V" become two "U".
inline constexpr std::string_view kRank2p4 = "UVQRSTJKLN";
std::string variant_letter_2p4(const HandOffRecord& record, const PersonProfile& person,
                               int p, int v,
                               RuleTableTrace* trace = nullptr);
std::string letter_2p4(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p4(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_2p4();
std::vector<MatchedRule> rules_2p4();
// Every pair but two "V".
bool pair_occurs_2p4(std::string_view first, std::string_view second);
std::string remap_2p4(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);

// 2P6: a letter per name variant from indicators 0 and 5, the 6-9 mark and the number mark.
inline constexpr std::string_view kRank2p6 = "PNJKMLEFHG";
std::string variant_letter_2p6(const HandOffRecord& record, const PersonProfile& person,
                               int p, int v,
                               RuleTableTrace* trace = nullptr);
std::string letter_2p6(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_2p6(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_2p6();
std::vector<MatchedRule> rules_2p6();
std::string remap_2p6(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);

// 3P2: indicator 1 and the marks of 1, 4 and 8; main-number passages.
std::string letter_3p2(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_3p2(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_3p2();
std::vector<MatchedRule> rules_3p2();
// Different letters by the pair-key table ("32J-T" as "32J-V"); of equal
// letters, "32T-T" is looked up as "32V-V".
std::string remap_3p2(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);
// The main number is one of indicator 1's digits 1, 4, 8.
bool main_number_flag(const PersonProfile& person);
// The value a main number is looked up under: 8 as 1, 22 as 4, others as they are.
int main_number_value(int main_number);
// "32" + role + level ("C" used as "B").
std::string main_number_key_prefix(char level, std::string_view role);
// The prefix + the value the main number is looked up under.
std::string main_number_key(char level, int main_number, std::string_view role);
// The same with the person's combined level of indicator 1 and main number.
std::string main_number_key(const HandOffRecord& record, const PersonProfile& person,
                            int p, std::string_view role);

// 3P3: the numbers 1 and 8 within indicator 1, a letter per name variant.
inline constexpr std::string_view kRank3p3 = "TUQRSMNPJKL";
std::string variant_letter_3p3(const HandOffRecord& record, const PersonProfile& person,
                               int p, int v,
                               RuleTableTrace* trace = nullptr);
std::string letter_3p3(const HandOffRecord& record, const PersonProfile& person, int p,
                       PersonTrace* trace = nullptr);
Letters classify_3p3(const Profile& profile, const HandOffRecord& record,
                     ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_3p3();
std::vector<MatchedRule> rules_3p3();
std::string remap_3p3(std::string pair_key, std::vector<report::KeyStep>* steps = nullptr);

// 6P1: the pattern of the combined levels of indicators 0 to 3.
std::string letter_6p1(const PersonProfile& person, PersonTrace* trace = nullptr);
Letters classify_6p1(const Profile& profile, ClassifyTrace* trace = nullptr);
std::vector<std::string> letters_6p1();
std::vector<MatchedRule> rules_6p1();
// Rewrites the letter pair "E-S" and the like, before "61" is put in front.
std::string remap_6p1(std::string letter_pair, std::vector<report::KeyStep>* steps = nullptr);

}  // namespace affinity::chapters
