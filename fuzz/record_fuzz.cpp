// The record file reader and writer on arbitrary bytes: a record that parses
// is JSON the JSON parser takes (its numbers of any size); it comes back as its own text when nothing changed; changed as a report (and a
// caller) may change it, it comes back as a text that reads as the changed
// record, and that comes back as it is once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "affinity/errors.h"
#include "affinity/record.h"
#include "record/record_file.h"

namespace affinity {

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
  std::abort();
}

// Changes picked by the input: the values a report hands back, and texts
// with every kind of character the writer escapes or writes as UTF-8.
void change(HandOffRecord& record, std::string_view input) {
  static const char* const kTexts[] = {"", "SM", "11/2", "\x01\"\\\x7f\t", "\x90\xe1 X", "  A"};
  std::size_t seed = std::hash<std::string_view>{}(input);
  auto pick = [&seed] {
    const char* text = kTexts[seed % std::size(kTexts)];
    seed = seed / std::size(kTexts) + 0x9E3779B9u * (seed % 7 + 1);
    return std::string(text);
  };
  std::string& current = record.person_names[seed % 2][1];
  current.erase(0, current.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  record.main_number[seed % 2] += pick();
  for (auto& person : record.number_table) {
    for (auto& variant : person) {
      for (auto& row : {kFamilyMarkerRow, kMasterMarkerRow}) {
        for (auto& cell : variant[row]) cell = pick();
      }
    }
  }
  record.returned = 1;
  record.abandoned ^= 1;
  record.caller_state = pick();
  record.printer_end_codes = pick();
  record.extra_number[1] ^= static_cast<int>(seed % 3);
  if (seed % 3 == 0) record.word_dictionary.resize(seed % 5, pick());
}

// Whether the JSON parser takes the text but for its numbers beyond a
// double's range, which a record carries through as written: each number the
// parser stops at so is written as a zero of its length, and the parser reads
// the text again.
bool parser_takes_but_for_range(std::string text) {
  using Json = nlohmann::ordered_json;
  struct Stop : nlohmann::json_sax<Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) override {
      range = error.id == 406;
      end = position;
      length = token.size();
      return false;
    }
    bool range = false;
    std::size_t end = 0;
    std::size_t length = 0;
  };
  for (;;) {
    Stop stop;
    if (Json::sax_parse(text, &stop)) return true;
    if (!stop.range || stop.length < 2 || stop.end > text.size() || stop.end < stop.length) return false;
    text.replace(stop.end - stop.length, stop.length, "0e" + std::string(stop.length - 2, '0'));
  }
}

// The record in one form to compare: as a record made in code is written,
// with its dictionary.
std::string canonical(const HandOffRecord& record) {
  std::string text = RecordDocument(record).to_json();
  for (const auto& entry : record.word_dictionary) text += entry + '\n';
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  record::LoadedRecord loaded;
  try {
    loaded = record::parse_record(text, "fuzz.json");
  } catch (const InputError&) {
    return 0;
  }
  // The record reader takes no text that the JSON parser refuses, but for a
  // number beyond a double's range.
  if (!parser_takes_but_for_range(std::string(text))) fail("a text the JSON parser refuses is taken", std::string(text));
  if (record::render_record(loaded, loaded.record) != text) fail("an unchanged record does not come back as read", std::string(text));
  change(loaded.record, text);
  if (!loaded.dictionary_in_record) loaded.record.word_dictionary.clear();  // not written back
  std::string rendered;
  try {
    rendered = record::render_record(loaded, loaded.record);
  } catch (const RunError& e) {  // the text it made would not read back
    fail(e.what(), std::string(text));
  }
  record::LoadedRecord again;
  try {
    again = record::parse_record(rendered, "rendered.json");
  } catch (const InputError& e) {
    fail(e.what(), rendered);
  }
  if (canonical(again.record) != canonical(loaded.record)) fail("the rendered record reads as another record", rendered);
  if (record::render_record(again, again.record) != rendered) fail("rendering the rendered record changes it", rendered);
  return 0;
}

}  // namespace affinity
