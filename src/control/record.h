#pragma once

#include <array>
#include <string>
#include <vector>

namespace control {

constexpr int kPersons = 2;
constexpr int kNameVariants = 2;     // birth, current (the record holds no combined)
constexpr int kNumberRows = 7;       // rows 0-3 companions, 4 core numbers, 5 family, 6 master
constexpr int kCorePositions = 4;
constexpr int kCoreRow = 4;
constexpr int kFamilyMarkerRow = 5;
constexpr int kMasterMarkerRow = 6;
constexpr int kDictionarySize = 2138;  // entries 0 to 2137

using NumberTable = std::array<
    std::array<std::array<std::array<std::string, kCorePositions>, kNumberRows>, kNameVariants>,
    kPersons>;

// The values the calling program hands to the module and takes back. Fields
// stand in the order of the record; every text is CP437 bytes.
struct HandOffRecord {
  NumberTable number_table;                            // [person][variant][row][position]
  std::array<std::array<int, 2>, kPersons> repeat_exclusion{};
  int heading_colour = 0;
  int frame_colour = 0;
  int text_colour = 0;
  int prompt_colour = 0;
  std::string page_length;                             // number text
  std::string top_margin;                              // number text
  std::string printer_start_codes;                     // raw bytes
  std::string printer_end_codes;                       // raw bytes
  std::array<std::array<std::string, 2>, kPersons> person_names;  // [person][birth/current]
  int returned = 0;
  std::array<int, kPersons> extra_number{};
  std::array<std::string, kPersons> main_number;       // number texts
  std::string paper_feed;
  std::string output_device;                           // "S", "P" or "F"
  std::string caller_state;
  std::array<std::array<int, 9>, kPersons> letter_counts{};  // [person][digit - 1]
  std::array<std::string, kPersons> report_names;
  std::vector<std::string> word_dictionary;            // entry i; at most kDictionarySize
  std::array<std::string, kPersons> birth_dates;       // MM-DD-YYYY
  int abandoned = 0;

  // The count for digit value d (1 to 9) of person p.
  int letter_count(int p, int d) const { return letter_counts[p][d - 1]; }
  // Core number k of person p, name variant v.
  const std::string& core_number(int p, int v, int k) const { return number_table[p][v][kCoreRow][k]; }
};

}  // namespace control
