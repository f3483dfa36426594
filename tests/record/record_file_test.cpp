/*
 * Checks that a record survives the way from JSON text to HandOffRecord and back. parse_record
 * gives a LoadedRecord, which holds the record along with what render_record needs to write the
 * caller's own members, their order and their spelling back unchanged. The tests change some
 * fields between the two calls and compare the text, often byte for byte. The rest feed bad
 * values, bad documents and unreadable files and compare the InputError messages, which name the
 * source and then the member or the place in the text.
 */
#include "record/record_file.h"


#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "support/program.h"

namespace affinity {

namespace {

using record::parse_record;
using record::render_record;
using Json = nlohmann::ordered_json;

// The member names of a rendered record, in order.
std::vector<std::string> member_names(const std::string& text) {
  std::vector<std::string> names;
  // The ordered type matters here: plain nlohmann::json would sort the names and hide a change of
  // order.
  const Json doc = Json::parse(text);
  for (const auto& [key, value] : doc.items()) names.push_back(key);
  return names;
}

// Gives the error's text, or a fixed text when parsing succeeds, so good and bad inputs can share
// one table. Other kinds of exception are not caught and fail the test. The name "record.json"
// just starts the messages; no file is opened.
std::string input_error(const std::string& text) {
  try {
    parse_record(text, "record.json");
  } catch (const InputError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(RecordFile, RoundTripKeepsUnknownMembersAndOrder) {
  // "JOSÉ" is CP437 0x90 for É; the caller's own members stand between the record's.
  const std::string text = R"({
  "caller_window": {"x": 3, "list": [1, "two"]},
  "output_device": "S",
  "person_names": [["JOSÉ MUÑOZ", "  JOSÉ LUNA"], ["ANN BELL", "ANN BELL"]],
  "zz_last": null,
  "main_number": ["11", "7"],
  "printer_start_codes": "\u001b@\u00ff",
  "number_table": [[[["1","2","3","4"],["","","",""],["","","",""],["","","",""],["11/2","22/4","13/4","7"],["","","",""],["","","",""]],
                    [["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""]]],
                   [[["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""]],
                    [["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""]]]],
  "heading_colour": 14
})";
  record::LoadedRecord loaded = parse_record(text, "record.json");
  // This is a reference into loaded, so the changes below also alter loaded.record. Both arguments
  // of render_record are then the same changed record, and it still has to know which members the
  // text held.
  HandOffRecord& record = loaded.record;
  EXPECT_EQ("JOS\x90 MU\xA5OZ", record.person_names[0][0]);
  // Printer codes map code points to bytes of the same value, U+00FF to 0xFF, while names go
  // through CP437, where Ñ is 0xA5.
  EXPECT_EQ(std::string("\x1b@\xff"), record.printer_start_codes);
  // The indexes are person, name variant, row and position.
  EXPECT_EQ("13/4", record.number_table[0][0][4][2]);
  EXPECT_EQ(14, record.heading_colour);
  // Remembers whether the text had a word_dictionary member, which decides if one is written back.
  EXPECT_FALSE(loaded.dictionary_in_record);

  // The module's changes, as a run makes them.
  record.person_names[0][1] = "JOS\x90 LUNA";
  record.main_number[0] = "11/2";
  record.number_table[0][0][5] = {"0", "1", "1", "3"};
  // The text has no such member, so it must be added, and it comes last in the order wanted below.
  record.returned = 1;
  // A dictionary that came from elsewhere must stay out of the text, and so it is missing from
  // want_order.
  record.word_dictionary = {"LOADED", "ELSEWHERE"};

  const std::string out = render_record(loaded, record);
  // The input has no newline after its closing brace, and none may be added.
  EXPECT_EQ('}', out.back()) << "the text ends as it did";
  EXPECT_NE(std::string::npos, out.find("\"JOSÉ LUNA\"")) << "UTF-8 written as is, not escaped";
  EXPECT_NE(std::string::npos, out.find("\n  \"output_device\": \"S\",\n")) << "the caller's lines as written";
  const std::vector<std::string> want_order = {"caller_window", "output_device", "person_names", "zz_last",
                                               "main_number",   "printer_start_codes", "number_table",
                                               "heading_colour", "returned"};
  EXPECT_EQ(want_order, member_names(out));

  const Json doc = Json::parse(out);
  EXPECT_EQ(Json::parse(R"({"x": 3, "list": [1, "two"]})"), doc.at("caller_window"));
  EXPECT_TRUE(doc.at("zz_last").is_null());
  EXPECT_EQ("\u001b@\u00ff", doc.at("printer_start_codes").get<std::string>());
  EXPECT_EQ(Json::parse(R"(["0", "1", "1", "3"])"), doc.at("number_table").at(0).at(0).at(5));

  // Reading the written text back gives the same record, so writing it again
  // gives the same text.
  const record::LoadedRecord again = parse_record(out, "record.json");
  EXPECT_EQ("JOS\x90 LUNA", again.record.person_names[0][1]);
  EXPECT_EQ("11/2", again.record.main_number[0]);
  EXPECT_EQ(1, again.record.returned);
  // The second pass changes nothing, so the text must match to the last byte, including the
  // members added by the first.
  EXPECT_EQ(out, render_record(again, again.record));
}

TEST(RecordFile, LeftOutMembersTakeEmptyValuesAndComeBackOnlyWhenSet) {
  record::LoadedRecord loaded = parse_record(R"({"output_device": "P"})", "record.json");
  const HandOffRecord& record = loaded.record;
  EXPECT_EQ("P", record.output_device);
  // This is the last cell of the table, so the defaults must have the full shape of 2 persons, 2
  // variants, 7 rows and 4 positions.
  EXPECT_EQ("", record.number_table[1][1][6][3]);
  EXPECT_EQ(0, record.letter_counts[1][8]);
  EXPECT_EQ(0, record.abandoned);
  EXPECT_TRUE(record.word_dictionary.empty());

  // Members that are missing and still empty are not written, so the text comes back as it went
  // in.
  EXPECT_EQ(R"({"output_device": "P"})", render_record(loaded, record));

  // This is a copy, so loaded keeps the record as it was read and the changes are visible just in
  // the second argument.
  HandOffRecord changed = record;
  changed.abandoned = 1;
  changed.caller_state = "SM";
  // One changed cell is enough to bring the whole number_table member into the text.
  changed.number_table[1][0][6][0] = "3";
  changed.word_dictionary = {"FROM", "WORDS.TXT"};
  // The new members come in the renderer's own order, not in the order they were set above, and
  // word_dictionary stays out because the file had none.
  const std::vector<std::string> want = {"output_device", "number_table", "caller_state", "abandoned"};
  EXPECT_EQ(want, member_names(render_record(loaded, changed)));
}

TEST(RecordFile, UnchangedTextsComeBackAsWritten) {
  // "☺" and "⌂" are the graphic forms of the bytes 1 and 127.
  record::LoadedRecord loaded = parse_record(
      R"({"output_device": "S", "person_names": [["A☺B", "⌂ JO"], ["", ""]], "report_names": ["☺", "B"]})",
      "record.json");
  // The literal is split because B is a hex digit, and \x01B would be read as one escape.
  EXPECT_EQ("A\x01" "B", loaded.record.person_names[0][0]);
  // Just one element of person_names changes. Its neighbour must keep the graphic form from the
  // file, and must not turn into an escape for the byte 1.
  loaded.record.person_names[0][1] = "JO";  // trimmed by the module
  const Json doc = Json::parse(render_record(loaded, loaded.record));
  EXPECT_EQ(Json::parse(R"([["A☺B", "JO"], ["", ""]])"), doc.at("person_names"));
  EXPECT_EQ(Json::parse(R"(["☺", "B"])"), doc.at("report_names"));
}

TEST(RecordFile, NumbersOfTheCallersMembersComeBackAsWritten) {
  // Texts the JSON writer would give back otherwise: as 1.0e+29-style doubles,
  // 100.0, 0, a shorter fraction.
  // Beyond a double's range too: a caller's member is its own.
  const std::string kNumbers[] = {"123456789012345678901234567890", "-0", "1E2", "3.14159265358979323846",
                                  "-1.5e-7", "0.10", "18446744073709551616", "7", "-12", "2.5", "1E+400",
                                  "-2e99999999999999999999", "1e-400", "9" + std::string(309, '0'),
                                  "-" + std::string(401, '7') + ".5E-3"};
  for (const std::string& number : kNumbers) {
    const std::string value = number;
    // The number stands both as a member's own value and inside a nested array. Next to it is a
    // string with an escaped quote and 1E2 in it, which must not be taken for a number. The
    // record's own heading_colour follows, to show that reading goes on correctly afterwards.
    const std::string text = R"({"caller": )" + value + R"(, "output_device": "S", "nested": {"a": [)" + value +
                             R"(, "x\"1E2", true]}, "heading_colour": 14})";
    record::LoadedRecord loaded = parse_record(text, "record.json");
    EXPECT_EQ(14, loaded.record.heading_colour);
    loaded.record.returned = 1;
    const std::string back = render_record(loaded, loaded.record);
    // The wanted text is the input with its closing brace removed and the new member put in its
    // place, so the rest must match byte for byte.
    EXPECT_EQ(text.substr(0, text.size() - 1) + R"(, "returned": 1})", back) << number;
  }
}

TEST(RecordFile, DictionaryFromTheFileIsWrittenBack) {
  record::LoadedRecord loaded =
      parse_record(R"({"word_dictionary": ["THE", " AND ", "CAFÉ"], "output_device": "S"})", "record.json");
  EXPECT_TRUE(loaded.dictionary_in_record);
  // The checks that follow index the entries, so a wrong size has to end the test here.
  ASSERT_EQ(3u, loaded.record.word_dictionary.size());
  // The blanks around a word belong to it and are not trimmed.
  EXPECT_EQ(" AND ", loaded.record.word_dictionary[1]);
  EXPECT_EQ("CAF\x90", loaded.record.word_dictionary[2]);
  const Json doc = Json::parse(render_record(loaded, loaded.record));
  EXPECT_EQ(Json::parse(R"(["THE", " AND ", "CAFÉ"])"), doc.at("word_dictionary"));
}

// A hand-back whose text would read as another record is refused, in the
// words of what reading it back would find; one that reads back is handed
// back, whatever the record holds where the text does not carry it.
TEST(RecordFile, AHandBackThatWouldNotReadBackIsRefused) {
  const auto most = static_cast<std::size_t>(kDictionarySize);
  // Gives either the rendered text or the error's message, so both outcomes compare as strings. It
  // fills a copy of the record, so loaded can be used again with another number of entries.
  const auto hand_back = [](record::LoadedRecord& loaded, std::size_t entries) {
    HandOffRecord record = loaded.record;
    record.word_dictionary.assign(entries, "WORD");
    try {
      return render_record(loaded, record);
    } catch (const RunError& e) {
      return std::string(e.what());
    }
  };
  record::LoadedRecord from_file = parse_record(R"({"word_dictionary": ["THE"], "returned": 1})", "record.json");
  // The part after the second colon is the message parse_record would give for the same text, with
  // "the record handed back" in place of a file name.
  EXPECT_EQ("cannot hand the record back: its text would not read back: the record handed back: "
            "word_dictionary: expected an array of at most " + std::to_string(most) + " strings",
            hand_back(from_file, most + 1));
  // Exactly the limit is accepted, so the refusal starts one entry above it.
  EXPECT_EQ(most, Json::parse(hand_back(from_file, most)).at("word_dictionary").size());
  // A dictionary the file did not carry is not written, so it reads back.
  record::LoadedRecord without = parse_record(R"({"returned": 1})", "record.json");
  EXPECT_EQ(R"({"returned": 1})", hand_back(without, most + 1));
  // This LoadedRecord was not parsed from a text, so there is no layout to keep. The result is
  // indented by 2 and ends with a newline, unlike the one-line text above.
  record::LoadedRecord in_code;
  in_code.record.returned = 1;
  EXPECT_EQ("{\n  \"returned\": 1\n}\n", hand_back(in_code, most + 1));
}

TEST(RecordFile, PrinterCodesAreBytes) {
  struct Case {
    const char* json;  // the member's value as written in the file
    // A std::string, not a char pointer, because one case contains a zero byte: it gives the
    // length 2 explicitly, where a plain literal would end at the zero.
    std::string bytes;
  };
  const Case kCases[] = {
      {R"("")", ""},
      {R"("\u001bE")", "\x1b" "E"},
      {R"("\u0000\u001b")", std::string("\0\x1b", 2)},
      {R"("\u0080\u00ff")", "\x80\xff"},
      {R"("é")", "\xe9"},  // U+00E9 is the byte 0xE9, not CP437's 0x82
  };
  for (const auto& c : kCases) {
    const std::string text = std::string(R"({"output_device": "P", "printer_end_codes": )") + c.json + "}";
    const record::LoadedRecord loaded = parse_record(text, "record.json");
    EXPECT_EQ(c.bytes, loaded.record.printer_end_codes) << c.json;
    // A second trip through text must give the same bytes, which shows that control bytes and
    // bytes from 0x80 up are written in a form the parser takes back.
    EXPECT_EQ(c.bytes, parse_record(render_record(loaded, loaded.record), "r").record.printer_end_codes) << c.json;
  }
}

TEST(RecordFile, BadInputNamesTheMember) {
  // A valid table of 7 rows of 4 strings, for building number tables.
  const std::string rows = R"([["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""],["","","",""]])";
  // Row 4 has three strings instead of four. Placed as the first variant of the second person, it
  // must be reported as number_table[1][0][4].
  const std::string short_row = R"([["","","",""],["","","",""],["","","",""],["","","",""],["","",""],["","","",""],["","","",""]])";
  std::string too_many_words = "[\"W\"";
  // One entry stands before the loop and the loop adds 2138, which makes 2139, one above the
  // limit.
  for (int i = 1; i < 2139; ++i) too_many_words += ",\"W\"";
  too_many_words += "]";
  // Cutting five characters removes the closing bracket and one four-character entry, a comma and
  // a quoted W.
  const std::string all_words = too_many_words.substr(0, too_many_words.size() - 5) + "]";  // 2138 entries
  struct Case {
    std::string members;  // added to {"output_device": "S", ...}
    // The path in a message uses indexes from 0, but characters within a text count from 1, and by
    // code point, not by byte. In ABCD€ the euro sign is character 5, and the surrogate pair after
    // É is character 2.
    std::string message;
  };
  // Integers must fit 32 bits, and they fail in two ways. 2147483648 and 18446744073709551615 are
  // still read as integers and are out of range. One more than the latter no longer fits 64 bits,
  // becomes a fraction and is reported as no integer, like 1.0 and 1E2. A caller's own member may
  // hold 1E+400, but extra_number belongs to the record, so there it is an error.
  const Case kCases[] = {
      {R"("number_table": [[)" + rows + "," + rows + "],[" + short_row + "," + rows + "]]",
       "record.json: number_table[1][0][4]: expected 4 strings"},
      {R"("number_table": [[)" + rows + "," + rows + "]]", "record.json: number_table: expected 2 arrays"},
      {R"("number_table": "none")", "record.json: number_table: expected 2 arrays"},
      {R"("repeat_exclusion": [[0, 1], [0, "1"]])", "record.json: repeat_exclusion[1][1]: expected an integer"},
      {R"("heading_colour": 1.0)", "record.json: heading_colour: expected an integer"},
      {R"("heading_colour": true)", "record.json: heading_colour: expected an integer"},
      {R"("heading_colour": "14")", "record.json: heading_colour: expected an integer"},
      {R"("text_colour": null)", "record.json: text_colour: expected an integer"},
      {R"("frame_colour": 2147483648)", "record.json: frame_colour: integer out of range"},
      {R"("prompt_colour": -2147483649)", "record.json: prompt_colour: integer out of range"},
      {R"("frame_colour": 2147483647, "prompt_colour": -2147483648)", "(no error)"},  // the edges are taken
      {R"("page_length": 66)", "record.json: page_length: expected a string"},
      {R"("person_names": [["A", "ABCD€"], ["", ""]])",
       "record.json: person_names[0][1]: character 5 (U+20AC) is not in CP437"},
      {R"("person_names": [["A", "B"]])", "record.json: person_names: expected 2 arrays"},
      {R"("report_names": ["A", "B", "C"])", "record.json: report_names: expected 2 strings"},
      {R"("letter_counts": [[1,2,3,4,5,6,7,8,9], [1,2,3,4,5,6,7,8]])",
       "record.json: letter_counts[1]: expected 9 integers"},
      {R"("printer_start_codes": "ab\u0100")",
       "record.json: printer_start_codes: character 3 (U+0100) is not a byte (U+0000 to U+00FF)"},
      {R"("word_dictionary": ["A", "B", 3])", "record.json: word_dictionary[2]: expected a string"},
      {R"("word_dictionary": "A B")", "record.json: word_dictionary: expected an array of at most 2138 strings"},
      {R"("word_dictionary": )" + too_many_words, "record.json: word_dictionary: expected an array of at most 2138 strings"},
      {R"("word_dictionary": )" + all_words, "(no error)"},
      // An array's length is checked before its elements, the outer array first.
      {R"("repeat_exclusion": [[0, "1"], [0, 1], [0, 1]])", "record.json: repeat_exclusion: expected 2 arrays"},
      {R"("repeat_exclusion": [[0, 1, 2], ["0", 1]])", "record.json: repeat_exclusion[0]: expected 2 integers"},
      {R"("number_table": [[)" + rows + "," + rows + "],[" + rows + ",[" + R"(["","","",""],["","","","",""],7]]])",
       "record.json: number_table[1][1]: expected 7 arrays"},
      {R"("word_dictionary": [3, )" + too_many_words.substr(1), "record.json: word_dictionary: expected an array of at most 2138 strings"},
      // Integers as the JSON reader takes them: beyond 64 bits a number is a fraction.
      {R"("heading_colour": 1E2)", "record.json: heading_colour: expected an integer"},
      {R"("heading_colour": -0, "frame_colour": 0)", "(no error)"},
      {R"("heading_colour": 18446744073709551615)", "record.json: heading_colour: integer out of range"},
      {R"("heading_colour": 18446744073709551616)", "record.json: heading_colour: expected an integer"},
      {R"("heading_colour": -9223372036854775808)", "record.json: heading_colour: integer out of range"},
      {R"("heading_colour": -9223372036854775809)", "record.json: heading_colour: expected an integer"},
      {R"("heading_colour": )" + std::string(401, '9'), "record.json: heading_colour: expected an integer"},
      {R"("extra_number": [1, -1E+400])", "record.json: extra_number[1]: expected an integer"},
      // A key stands for its name, escapes and all; a key that repeats takes its last value.
      {R"("\u0068eading_colour": "14")", "record.json: heading_colour: expected an integer"},
      {R"("heading_colour": "14", "heading_colour": 14)", "(no error)"},
      {R"("heading_colour": 14, "heading_colour": "14")", "record.json: heading_colour: expected an integer"},
      {R"("report_names": ["\u00c9\ud83d\ude00", ""])",
       "record.json: report_names[0]: character 2 (U+1F600) is not in CP437"},
  };
  // A valid output_device comes first in each text, so the members under test are the sole source
  // of an error.
  for (const auto& c : kCases)
    EXPECT_EQ(c.message, input_error(R"({"output_device": "S", )" + c.members + "}")) << c.members;
}

TEST(RecordFile, BadDocumentsAreRejected) {
  struct Case {
    std::string text;
    // Columns count from 1 on the text as given. A cut-off text is reported one past its end: the
    // 23 characters of the second case give column 24. Very long numbers keep their full width, so
    // the tab after a 310-digit number is still found at column 327.
    const char* message;
  };
  // The depth limit counts the outer object too: 255 arrays inside it make 256 levels and pass.
  // The check also comes before the one for a top-level object, since 100000 bare arrays are
  // reported as too deep, without a member name because there is none.
  const Case kCases[] = {
      {"{\n  \"output_device\": \"S\",\n  x\n}",
       "record.json: line 3, column 3: syntax error while parsing object key - invalid literal; expected string "
       "literal"},
      {"{\"output_device\": [1, 2", "record.json: line 1, column 24: syntax error while parsing array - unexpected "
                                    "end of input; expected ']'"},
      {"[]", "record.json: expected an object at the top level"},
      // A number beyond a double's range does not hide a fault after it, nor
      // one of the whole text.
      {"{\"output_device\": \"S\",\n  \"u\": [1, 1E+400 2]}",
       "record.json: line 2, column 19: syntax error while parsing array - unexpected number literal; expected ']'"},
      {"{\"u\": -" + std::string(310, '9') + ", \"v\": \"a\tb\"}",
       "record.json: line 1, column 327: syntax error while parsing value - invalid string: control character "
       "U+0009 (HT) must be escaped to \\u0009 or \\t"},
      {"[1E+400]", "record.json: expected an object at the top level"},
      // Nor does it join a number before it into one.
      {"{\"u\": [-1-" + std::string(310, '9') + "]}",
       "record.json: line 1, column 320: syntax error while parsing array - unexpected number literal; expected ']'"},
      {"{\"output_device\": \"S\", \"deep\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "record.json: deep: nested more than 256 levels deep"},
      {std::string(100000, '[') + std::string(100000, ']'), "record.json: nested more than 256 levels deep"},
      {"{\"output_device\": \"S\", \"deep\": " + std::string(255, '[') + std::string(255, ']') + "}",
       "(no error)"},
      {"\"S\"", "record.json: expected an object at the top level"},
      {"{}", "(no error)"},  // the report asks for output_device, the record file does not
      {R"({"output_device": "S", "output_device_x": 1, "output_devic": 2})", "(no error)"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.message, input_error(c.text)) << c.text;
}

TEST(RecordFile, UnreadableFileNamesThePath) {
  testing_support::TempDir dir;
  const auto missing = dir / "none.json";
  try {
    record::read_record_file(missing);
    // Without this line a call that does not throw would let the test pass.
    FAIL() << "no error";
  } catch (const InputError& e) {
    // The path is followed by the system's own reason for the failure, here the usual text for a
    // missing file.
    EXPECT_EQ(missing.string() + ": cannot read: No such file or directory", e.what());
  }
  // This file can be read but its content is wrong. The message has the same form as those from
  // parse_record, with the full path where the other tests have "record.json".
  testing_support::write_file(dir / "bad.json", "{\"output_device\": 5}");
  try {
    record::read_record_file(dir / "bad.json");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ((dir / "bad.json").string() + ": output_device: expected a string", e.what());
  }
}

}  // namespace

}  // namespace affinity
