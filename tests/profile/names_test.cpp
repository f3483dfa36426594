/*
 * Checks the texts and the age that profile::derive_person_texts works out from the names, main
 * numbers and dates of a record. The function fills a Profile but also rewrites parts of the
 * record, so some tests read the record after the call. Cases with odd bytes, blanks and empty
 * texts fix where a name starts and what counts as a letter.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "profile/profile.h"

namespace affinity {

namespace {

// The record is taken by reference and not const because the call changes main_number and the
// current names in place. The fixed default date keeps the ages independent of the day the tests
// run.
Profile derive(HandOffRecord& record, const char* today = "01-01-2000") {
  Profile p;
  profile::derive_person_texts(record, p, today);
  return p;
}

TEST(PersonTexts, HeadingAndTextNames) {
  struct Case {
    // A heading starts at the first capital A to Z and keeps the rest, trailing blanks included.
    // Headings that come out equal get A and B added, which is how two empty names become A and B.
    // Text names then keep just the capitals, at most 12; from three letters on, those after the
    // first turn small, so ANN gives Ann but JO stays JO, and John leaves J.
    std::string first, second;  // report names
    std::string heading0, heading1, text0, text1;
  };
  const Case kCases[] = {
      {"  MARY", "MARY", "MARYA", "MARYB", "Marya", "Maryb"},
      {"JOHN", "JOAN", "JOHN", "JOAN", "John", "Joan"},
      {"MARY-ANN", "O'NEIL", "MARY-ANN", "O'NEIL", "Maryann", "Oneil"},
      {"JEAN PAUL", "ABCDEFGHIJKLM", "JEAN PAUL", "ABCDEFGHIJKLM", "Jeanpaul", "Abcdefghijkl"},
      {"JO", "J", "JO", "J", "JO", "J"},
      {"A B", "1. ANN ", "A B", "ANN ", "AB", "Ann"},
      {"", "X", "", "X", "", "X"},
      {"john", "John", "", "John", "", "J"},
      {"", "", "A", "B", "A", "B"},
      {"JOS\x90", "\x90VA", "JOS\x90", "VA", "Jos", "VA"},  // CP437 É is not a letter
  };
  for (const auto& c : kCases) {
    HandOffRecord record;
    record.report_names = {c.first, c.second};
    const std::array<std::string, kPersons> text_names = profile::text_names(record);
    const Profile p = derive(record);
    const std::string row = "\"" + c.first + "\", \"" + c.second + "\"";
    EXPECT_EQ(c.text0, text_names[0]) << row;
    EXPECT_EQ(c.text1, text_names[1]) << row;
    EXPECT_EQ(c.heading0, p.heading_name(0)) << row;
    EXPECT_EQ(c.heading1, p.heading_name(1)) << row;
    // Index 2 stands for the pair, not for a third person.
    EXPECT_EQ(c.heading0 + " AND " + c.heading1, p.heading_name(2)) << row;
    EXPECT_EQ(c.text0, p.persons[0].text_name) << row;
    EXPECT_EQ(c.text1, p.persons[1].text_name) << row;
  }
}

TEST(PersonTexts, PlaceholderValuesInBothOrders) {
  HandOffRecord record;
  record.report_names = {"JOHN", "MARY"};
  const Profile p = derive(record);
  // The first four values name the first person before the second; the last four swap them.
  const std::array<std::string, 8> want = {"John", "Mary", "", "", "Mary", "John", "", ""};
  EXPECT_EQ(want, p.placeholder_values);
}

TEST(PersonTexts, MainNumberRewrittenAndItsDigit) {
  struct Case {
    const char* given;
    // Just the exact texts 11 and 22 are expanded. A blank before or after prevents it, and the
    // digit is simply the last character, so "11 " gives a blank.
    const char* rewritten;
    const char* digit;
  };
  const Case kCases[] = {
      {"11", "11/2", "2"}, {"22", "22/4", "4"}, {" 11", " 11", "1"}, {"11/2", "11/2", "2"},
      {"22/4", "22/4", "4"}, {"33", "33", "3"},  {"7", "7", "7"},     {"", "", ""},
      {"11 ", "11 ", " "},
  };
  for (const auto& c : kCases) {
    HandOffRecord record;
    record.main_number = {c.given, "5"};
    const Profile p = derive(record);
    EXPECT_EQ(c.rewritten, record.main_number[0]) << '"' << c.given << '"';
    EXPECT_EQ(c.digit, p.persons[0].main_digit) << '"' << c.given << '"';
    // The second person, given the same text, ends the same way.
    record.main_number = {"5", c.given};
    // This call must come before the next check, which reads what it wrote into the record.
    EXPECT_EQ(c.digit, derive(record).persons[1].main_digit) << '"' << c.given << '"';
    EXPECT_EQ(c.rewritten, record.main_number[1]) << '"' << c.given << '"';
  }
}

TEST(PersonTexts, CurrentNamesTrimmedBirthNamesKept) {
  struct Case {
    const char* current;
    // The text before the first capital A to Z is dropped and the end is kept, so a name without
    // capitals becomes empty. The byte 0x90 does not count as a capital.
    const char* trimmed;
  };
  const Case kCases[] = {
      {"  JOHN SMITH", "JOHN SMITH"}, {"JOHN SMITH  ", "JOHN SMITH  "}, {"john smith", ""},
      {"", ""},                       {"1. ANN LEE", "ANN LEE"},        {"-\x90VA", "VA"},
  };
  for (const auto& c : kCases) {
    HandOffRecord record;
    record.person_names = {{{"  BIRTH ONE", c.current}, {" 2 BIRTH", c.current}}};
    derive(record);
    EXPECT_EQ(c.trimmed, record.person_names[0][1]) << '"' << c.current << '"';
    EXPECT_EQ(c.trimmed, record.person_names[1][1]) << '"' << c.current << '"';
    EXPECT_EQ("  BIRTH ONE", record.person_names[0][0]);
    EXPECT_EQ(" 2 BIRTH", record.person_names[1][0]);
  }
}

TEST(PersonTexts, AgeIsTheDifferenceOfTheYears) {
  struct Case {
    const char* birth;
    const char* today;
    // The year is read from the last four characters up to the first non-digit, so 19x5 counts as
    // 19. An empty today counts as year 0 and gives a negative age, 0 - 1960.
    int age;
  };
  const Case kCases[] = {
      {"12-31-1960", "01-01-2000", 40},  // month and day play no part
      {"01-01-2000", "12-31-2000", 0},
      {"1960", "01-01-2000", 40},        // shorter than four: the whole text
      {"", "01-01-2000", 2000},          // no year counts as 0
      {"06-15-19x5", "06-15-2026", 2026 - 19},
      {"12-31-1960", "", -1960},
  };
  for (const auto& c : kCases) {
    HandOffRecord record;
    record.birth_dates = {c.birth, c.birth};
    const Profile p = derive(record, c.today);
    EXPECT_EQ(c.age, p.persons[0].age) << c.birth << " on " << c.today;
    EXPECT_EQ(c.age, p.persons[1].age) << c.birth << " on " << c.today;
  }
}

}  // namespace

}  // namespace affinity
