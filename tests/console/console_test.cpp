/*
 * Drives the text console without a terminal and checks what it leaves in the screen model, in its
 * attribute shadow and in the screen log. A ScriptedBackend stands where the terminal would be: it
 * hands out key codes from a list and, if asked, reads the log file at the moment of a key wait.
 * In the log tests a ScreenLogConsole sits in front of that backend and writes a snapshot before
 * it passes the wait on. The last tests need no console and check the tables that turn terminal
 * keys into key codes and screen bytes into ASCII. Rows and columns count from 1, except in
 * fill_cells, which counts from 0.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "affinity/screen_log_console.h"

#include "console/frame.h"
#include "console/screen_log.h"
#include "terminal/terminal.h"

namespace affinity {

namespace console {
namespace {

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed
// comparison in the caller.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  return got.str();
}

// A path for a screen log of this test, with nothing there yet.
std::string fresh_log_path(const std::string& name) {
  // The process id keeps test programs running at the same time apart; within one process the
  // names must differ. An old file has to go because the log appends to what it finds.
  const std::string path = ::testing::TempDir() + name + "_" + std::to_string(::getpid());
  std::remove(path.c_str());
  return path;
}

// Hands out the given codes and notes what the console asked of it (with
// `log_path`, what the screen log held at each key wait).
class ScriptedBackend : public ConsoleBackend {
 public:
  explicit ScriptedBackend(std::vector<int> codes, std::string log_path = {})
      : codes_(std::move(codes)), log_path_(std::move(log_path)) {}
  void present(const ScreenModel&) override { ++presents; }
  int wait_key(const ScreenModel&) override {
    // Read through a stream of its own, so only what the log has already handed to the file is
    // seen, not what still sits in its buffer. Each wait replaces the text of the one before.
    log_at_wait = log_path_.empty() ? "" : file_text(log_path_);
    // at() throws once the list is used up, so a console that waits more often than the test
    // planned fails instead of hanging.
    return codes_.at(next_++);
  }
  std::optional<int> poll_key() override {
    // Shares its position with wait_key: a code taken by one is gone for the other. An empty list
    // is no error here, just no key.
    if (next_ >= codes_.size()) return std::nullopt;
    return codes_[next_++];
  }
  void discard_typeahead() override { ++discards; }
  void bell() override { ++bells; }

  int presents = 0;
  int discards = 0;
  int bells = 0;
  std::string log_at_wait;

 private:
  std::vector<int> codes_;
  std::size_t next_ = 0;
  std::string log_path_;
};

// The backend is declared first because members are built in that order and the console is given a
// reference to it. Its list of codes is empty, so a test using this fixture must not wait for a
// key.
struct Fixture {
  ScriptedBackend backend{{}};
  Console console{backend};
  Fixture() { console.console_init(); }
  unsigned char attr(int row, int column) const { return console.model().at(row, column).attr; }
  unsigned char shadow(int row, int column) const {
    // The shadow is one flat array, row after row, counted from 0: cell 24,20 is at 23 * 80 + 19 =
    // 1859.
    return console.attribute_shadow()[(row - 1) * kColumns + (column - 1)];
  }
  std::string text(int row, int column, int length) const {
    return console.model().row_text(row).substr(column - 1, length);
  }
};

// Two records matter here: the attribute in the model, which is what shows, and the shadow, which
// is what the module last wrote. A write compares its attribute with the shadow of the first cell;
// if they differ all its cells get the attribute in both records, otherwise only characters are
// written.
TEST(ConsoleTest, WriteStringDecidesTheAttributeFromTheFirstCellOnly) {
  Fixture f;
  f.console.write_string_at("abc", 24, 20, 0x1E);
  EXPECT_EQ("abc", f.text(24, 20, 3));
  for (int c = 20; c <= 22; ++c) {
    EXPECT_EQ(0x1E, f.attr(24, c)) << "column " << c;
    EXPECT_EQ(0x1E, f.shadow(24, c)) << "column " << c;
  }

  // Same attribute again: characters only; a cell the module has not written
  // keeps the attribute it shows (0x07 here) and its shadow 0.
  f.console.write_string_at("xyzw", 24, 20, 0x1E);
  // The string is now one longer than before, so column 23 is the cell that shows the difference.
  EXPECT_EQ("xyzw", f.text(24, 20, 4));
  EXPECT_EQ(0x07, f.attr(24, 23));
  EXPECT_EQ(0, f.shadow(24, 23));

  // First cell already 0x07, later cells 0x4F: the later cells stay 0x4F.
  f.console.write_string_at("A", 5, 10, 0x07);
  f.console.write_string_at("BBB", 5, 11, 0x4F);
  f.console.write_string_at("abcd", 5, 10, 0x07);
  EXPECT_EQ("abcd", f.text(5, 10, 4));
  EXPECT_EQ(0x07, f.attr(5, 10));
  for (int c = 11; c <= 13; ++c) {
    EXPECT_EQ(0x4F, f.attr(5, c)) << "column " << c;
    EXPECT_EQ(0x4F, f.shadow(5, c)) << "column " << c;
  }

  // Only the low byte of the attribute counts.
  f.console.write_string_at("q", 6, 1, 0x12E);
  EXPECT_EQ(0x2E, f.attr(6, 1));
}

TEST(ConsoleTest, ConsoleInitZeroesTheShadowSoEveryAttributeIsWritten) {
  Fixture f;
  f.console.write_string_at("abc", 3, 3, 0x07);
  // The second start clears the shadow, so the write below finds 0 where it would have found 0x07.
  // Without that it would write characters only, and column 4 would keep the 0x70 put into the
  // model directly.
  f.console.console_init();
  EXPECT_EQ(0, f.shadow(3, 3));
  f.console.model().at(3, 4).attr = 0x70;  // as drawn before the module started
  f.console.write_string_at("abc", 3, 3, 0x07);
  EXPECT_EQ(0x07, f.attr(3, 4));
}

TEST(ConsoleTest, WriteStringWrapsIntoTheNextRowAndStopsAtTheLastCell) {
  Fixture f;
  // Columns 78 to 80 take "123", and "45" goes on in row 4.
  f.console.write_string_at("12345", 3, 78, 0x1F);
  EXPECT_EQ("123", f.text(3, 78, 3));
  EXPECT_EQ("45", f.text(4, 1, 2));
  EXPECT_EQ(0x1F, f.attr(4, 2));

  f.console.write_string_at("XYZ", 25, 79, 0x1F);
  EXPECT_EQ("XY", f.text(25, 79, 2));
  // Starts wholly behind the last cell, so there is nothing to look at afterwards; the call just
  // has to return.
  f.console.write_string_at("past", 26, 1, 0x1F);
  // Columns -3 to 0 swallow "befo", and the rest lands in columns 1 and 2.
  f.console.write_string_at("before", 1, -3, 0x1F);
  EXPECT_EQ("re", f.text(1, 1, 2));
}

TEST(ConsoleTest, FillCellsComparesEveryCellWithTheShadow) {
  Fixture f;
  f.console.write_string_at("abcdef", 2, 1, 0x4F);
  // Leaves the row with mixed attributes, 0x4F, 0x4F, 0x17, 0x17, 0x4F, 0x4F, so the fill meets
  // both cells that need the new one and cells that have it.
  f.console.write_string_at("cd", 2, 3, 0x17);
  // Cells 0..4 of row 2 (from 0): the end cell itself is not filled.
  f.console.fill_cells(1, 0, 1, 5, 0x17);
  EXPECT_EQ("     f", f.text(2, 1, 6));
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(0x17, f.attr(2, c)) << "column " << c;
    EXPECT_EQ(0x17, f.shadow(2, c)) << "column " << c;
  }
  EXPECT_EQ(0x4F, f.attr(2, 6));

  // Start equal to end fills nothing; a fill past the last cell stops there.
  f.console.fill_cells(1, 5, 1, 5, 0x17);
  EXPECT_EQ('f', f.console.model().at(2, 6).ch);
  f.console.write_string_at("zz", 25, 79, 0x4F);
  // Row 24, column 78 from 0 is the cell 25,79. The end lies in a row the screen does not have, so
  // the fill covers two cells and stops.
  f.console.fill_cells(24, 78, 26, 0, 0x17);
  EXPECT_EQ("  ", f.text(25, 79, 2));
}

// Fills every cell with 'x' in 0x4F, clears, and gives the rows as 'x' and '.'
// (blank in the clear colour 0x17).
std::vector<std::string> cleared(void (console::Console::*clear)(int, int), int row, int column) {
  Fixture f;
  f.console.set_clear_colour(0x17);
  for (int r = 1; r <= kRows; ++r) f.console.write_string_at(std::string(kColumns, 'x'), r, 1, 0x4F);
  (f.console.*clear)(row, column);
  std::vector<std::string> rows;
  for (int r = 1; r <= kRows; ++r) {
    std::string line;
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = f.console.model().at(r, c);
      // Character and attribute must both fit. A cell where only one of them was changed becomes
      // '?', which no expected row contains.
      if (cell.ch == 'x' && cell.attr == 0x4F) line += 'x';
      else if (cell.ch == ' ' && cell.attr == 0x17) line += '.';
      else line += '?';
    }
    rows.push_back(line);
  }
  return rows;
}

TEST(ConsoleTest, ClearingOperationsBlankTheirRegionsInTheClearColour) {
  const std::string full(kColumns, 'x');
  // Columns 1 and 80 are where a frame stands, so clearing leaves them alone.
  const std::string inside = "x" + std::string(78, '.') + "x";
  // The given column is the first one blanked: tail(7) is 6 'x', 73 blanks and the 'x' of column
  // 80.
  const auto tail = [](int column) { return std::string(column - 1, 'x') + std::string(80 - column, '.') + "x"; };
  struct Case {
    const char* name;
    void (Console::*clear)(int, int);
    int row, column;
    // Expected row contents, by row number; rows not listed stay full.
    std::vector<std::pair<int, std::string>> changed;
  };
  // In row 24 clear_text_area blanks the whole inside although it is given column 5, while
  // clear_to_bottom starts at the column it is given.
  std::vector<Case> cases = {
      {"clear_row_tail 24,2", &Console::clear_row_tail, 24, 2, {{24, inside}}},
      {"clear_row_tail 5,40", &Console::clear_row_tail, 5, 40, {{5, tail(40)}}},
      {"clear_text_area 24,5", &Console::clear_text_area, 24, 5, {{24, inside}}},
      {"clear_to_bottom 24,7", &Console::clear_to_bottom, 24, 7, {{24, tail(7)}}},
  };
  Case text_area{"clear_text_area 2,7", &Console::clear_text_area, 2, 7, {{2, tail(7)}, {24, inside}}};
  // Stops at 22 on purpose of the rule tested: row 23 is not listed, so clear_text_area has to
  // leave it full while it clears row 24.
  for (int r = 3; r <= 22; ++r) text_area.changed.push_back({r, inside});
  cases.push_back(text_area);
  Case to_bottom{"clear_to_bottom 20,3", &Console::clear_to_bottom, 20, 3, {{20, tail(3)}}};
  // Unlike clear_text_area, this one takes row 23 too.
  for (int r = 21; r <= 24; ++r) to_bottom.changed.push_back({r, inside});
  cases.push_back(to_bottom);

  for (const Case& c : cases) {
    // All rows start as full, so a clear that strays into row 1, row 25 or another unlisted row is
    // caught.
    std::vector<std::string> want(kRows, full);
    for (const auto& [row, text] : c.changed) want[row - 1] = text;
    const std::vector<std::string> got = cleared(c.clear, c.row, c.column);
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(want[r], got[r]) << c.name << ", row " << r + 1;
  }
}

TEST(ConsoleTest, CapsLockIsOnWhileTheConsoleRunsAndRestoredAfter) {
  for (const unsigned char found : {0x00, 0x20, 0x40, 0x7F}) {
    ScriptedBackend backend{{}};
    console::Console console(backend);
    // Set before console_init, as that is the state console_restore has to bring back.
    console.set_toggle_state(found);
    console.console_init();
    EXPECT_TRUE(console.caps_lock_on()) << int(found);
    // 0x40 is the Caps Lock bit and the others must stay: 0x20 becomes 0x60. When the bit was on
    // already, as in 0x7F, restoring must not turn it off.
    EXPECT_EQ(found | 0x40, console.toggle_state()) << int(found);
    console.console_restore();
    EXPECT_EQ(found, console.toggle_state()) << int(found);
  }
}

TEST(ConsoleTest, CursorIsKeptAndHiddenBelowTheScreen) {
  Fixture f;
  f.console.set_cursor(24, 20);
  EXPECT_EQ(24, f.console.model().cursor_row);
  EXPECT_EQ(20, f.console.model().cursor_column);
  // Hiding is itself a cursor position, so the model no longer holds 24,20 afterwards.
  f.console.hide_cursor();
  EXPECT_EQ(kHiddenCursorRow, f.console.model().cursor_row);
  EXPECT_EQ(1, f.console.model().cursor_column);
}

TEST(ConsoleTest, ReadKeyLogsTheScreenBeforeWaiting) {
  const std::string path = fresh_log_path("read_key_log");
  ScriptedBackend backend({0x1BB, 13}, path);
  // The log and the backend get the same path: one writes the file, the other reads it during the
  // wait.
  ScreenLogConsole log(backend, path);
  log.acquire();
  console::Console console(log);
  console.console_init();
  console.write_string_at("hello", 1, 1, 0x07);

  // 0x1BB is cut to 0xBB, the code of F1 in the key table further down.
  EXPECT_EQ(0xBB, console.read_key());  // only the low byte
  // Position 0 means the snapshot was in the file before the backend was asked for the key, with
  // nothing in front of it.
  EXPECT_EQ(0u, backend.log_at_wait.find("=== screen 1 ===\nhello"));
  EXPECT_EQ(13, console.read_key());
  EXPECT_NE(std::string::npos, backend.log_at_wait.find("=== screen 2 ==="));

  log.give_back(console.model());
  // Giving back a second time must not add another final snapshot.
  log.give_back(console.model());
  const std::string log_text = file_text(path);
  std::remove(path.c_str());
  // First and last match are the same if there is one, but also if there is none; the next check
  // rules that out.
  EXPECT_EQ(log_text.find("=== final ==="), log_text.rfind("=== final ==="));
  EXPECT_NE(std::string::npos, log_text.find("=== final ==="));
}

// Every frame cell takes the frame colour and every inside cell the text
// colour, whatever they are: colour 0 too, which a fresh console's attribute
// shadow already holds.
TEST(ConsoleTest, FrameIsDrawnInTheFrameColourAroundABlankInside) {
  struct Case {
    int frame;
    int text;
  };
  // The last pair has bits above the low byte: 0x100 counts as 0x00 and 0x207 as 0x07. With colour
  // 0, comparing with the fresh shadow would find nothing to write and leave the cells at 0x07.
  const Case kCases[] = {{0x1F, 0x17}, {0x00, 0x17}, {0x1F, 0x00}, {0x100, 0x207}};
  for (const Case& c : kCases) {
    Fixture f;
    console::draw_frame(f.console, c.frame, c.text);
    const ScreenModel& m = f.console.model();
    const int frame = c.frame & 0xFF;
    const int text = c.text & 0xFF;
    const std::string name = "frame " + std::to_string(c.frame) + " text " + std::to_string(c.text);
    // These are the code page 437 bytes of the double line: 0xC9 and 0xBB are the upper corners,
    // 0xCD the horizontal line; 0xC8, 0xBC and 0xBA below are the lower corners and the sides.
    EXPECT_EQ("\xC9" + std::string(78, '\xCD') + "\xBB", m.row_text(1)) << name;
    EXPECT_EQ("\xC8" + std::string(78, '\xCD') + "\xBC", m.row_text(25)) << name;
    // Each row's attributes, one byte a cell.
    auto attributes = [&](int row) {
      // A std::string compares by length, so the zero bytes of colour 0 do not cut the row short.
      std::string out;
      for (int col = 1; col <= kColumns; ++col) out += static_cast<char>(m.at(row, col).attr);
      return out;
    };
    const std::string edge(80, static_cast<char>(frame));
    const std::string side = static_cast<char>(frame) + std::string(78, static_cast<char>(text)) + static_cast<char>(frame);
    EXPECT_EQ(edge, attributes(1)) << name;
    EXPECT_EQ(edge, attributes(25)) << name;
    for (int r = 2; r <= 24; ++r) {
      EXPECT_EQ("\xBA" + std::string(78, ' ') + "\xBA", m.row_text(r)) << name << ", row " << r;
      EXPECT_EQ(side, attributes(r)) << name << ", row " << r;
    }
  }
}

TEST(ScreenLogTest, SnapshotsShowGlyphsAndAttributes) {
  ScreenModel model;
  // Covers the bytes that are not themselves in the log: 0 shows as a space, 1, 127, 0xC9 and 0xE9
  // as their code page 437 glyphs in UTF-8.
  const unsigned char row3[] = {0, 1, 127, 0xC9, 'A', 0xE9};
  for (int i = 0; i < 6; ++i) model.at(3, i + 1).ch = row3[i];
  model.at(3, 1).attr = 0x00;
  model.at(3, 2).attr = 0x1E;
  model.at(3, 80).attr = 0xCF;

  const std::string path = fresh_log_path("attribute_log");
  {
    ScriptedBackend keys({13, 13});
    // The third argument adds the attribute rows to the snapshots.
    ScreenLogConsole log(keys, path, true);
    log.acquire();
    log.wait_key(model);
    log.wait_key(model);
    log.give_back(model);
  }
  const std::string text = file_text(path);
  std::remove(path.c_str());
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A snapshot is a header, 25 rows of text and 25 rows of attributes, 51 lines; two waits and the
  // final one make 153.
  ASSERT_EQ(3u * 51, lines.size());
  EXPECT_EQ("=== screen 1 ===", lines[0]);
  EXPECT_EQ("=== screen 2 ===", lines[51]);
  EXPECT_EQ("=== final ===", lines[102]);
  const std::string blanks(74, ' ');
  EXPECT_EQ(" \u263A\u2302\u2554A\u0398" + blanks, lines[3]);
  EXPECT_EQ(std::string(80, ' '), lines[1]);
  const std::string grey = "07";
  // Two hex digits a cell in lower case: columns 1 and 2, then 77 cells in the default 0x07, then
  // column 80.
  std::string attrs = "001e";
  for (int c = 3; c < 80; ++c) attrs += grey;
  attrs += "cf";
  EXPECT_EQ(attrs, lines[26 + 2]);
  for (int i = 0; i < 153; i += 51) EXPECT_EQ(lines[i + 28], attrs) << "snapshot at line " << i;
}

TEST(ScreenLogTest, FileIsAppendedToAndAnUnopenablePathIsNamed) {
  const std::string path = fresh_log_path("screen_log");
  ScreenModel model;
  model.at(1, 1).ch = 'x';
  for (int run = 0; run < 2; ++run) {
    ScriptedBackend keys({13});
    ScreenLogConsole log(keys, path);
    log.acquire();
    log.wait_key(model);
    log.give_back(model);
  }
  const std::string got = file_text(path);
  const std::string one = console::format_snapshot("=== screen 1 ===", model, false) +
                          console::format_snapshot("=== final ===", model, false);
  // The second run adds to the file, and its screen numbers start at 1 again.
  EXPECT_EQ(one + one, got);
  std::remove(path.c_str());

  try {
    ScriptedBackend keys({});
    ScreenLogConsole log(keys, "/nonexistent-dir/screen.log");
    log.acquire();
    // Reached only if neither the constructor nor acquire threw; an InputError from either is
    // accepted.
    ADD_FAILURE() << "opened a log in a missing folder";
  } catch (const InputError& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/nonexistent-dir/screen.log: ")) << e.what();
  }
}

TEST(TerminalKeyTest, CursesKeysGiveTheCodesOfTheKeyboardTable) {
  // ncurses's fixed key codes (octal, as its header gives them).
  constexpr int kDown = 0402, kUp = 0403, kLeft = 0404, kRight = 0405, kHome = 0406, kBackspace = 0407,
                kF0 = 0410, kDc = 0512, kIc = 0513, kNPage = 0522, kPPage = 0523, kEnterKey = 0527,
                kA1 = 0534, kA3 = 0535, kB2 = 0536, kC1 = 0537, kC3 = 0540, kEndKey = 0550, kFind = 0552,
                kSelect = 0601, kResize = 0632;
  // Ctrl+End has no fixed curses code, so the caller passes the one its terminal uses. This value
  // lies above the fixed codes listed here.
  constexpr int kCtrlEndCode = 0x300;  // an extended code the terminal gave Ctrl+End
  // function_key tells curses key codes from characters, since the same number can be either. An
  // empty `code` means the key gives nothing.
  struct Case {
    const char* name;
    bool function_key;
    std::uint32_t value;
    std::optional<int> code;
  };
  // Different keys may share a code: PgUp gives 27 like Esc, PgDn 13 like Enter. F1 to F10 run
  // from 187 to 196, and F11 has none. Characters go by code page 437, so e acute is 0x82, but
  // U+263A gives nothing although the log shows that glyph for byte 1.
  const Case cases[] = {
      {"PgUp", true, kPPage, 27},   {"PgDn", true, kNPage, 13},    {"End", true, kEndKey, 6},
      {"Home", true, kHome, 1},     {"Up", true, kUp, 18},         {"Down", true, kDown, 24},
      {"Left", true, kLeft, 19},    {"Right", true, kRight, 4},    {"Ins", true, kIc, 5},
      {"Del", true, kDc, 26},       {"Ctrl+End", true, kCtrlEndCode, 15},
      {"F1", true, kF0 + 1, 187},   {"F5", true, kF0 + 5, 191},    {"F10", true, kF0 + 10, 196},
      {"keypad PgUp", true, kA3, 27}, {"keypad PgDn", true, kC3, 13}, {"keypad Home", true, kA1, 1},
      {"keypad End", true, kC1, 6}, {"keypad Enter", true, kEnterKey, 13}, {"Backspace", true, kBackspace, 8},
      {"Find, where Home is", true, kFind, 1}, {"Select, where End is", true, kSelect, 6},
      {"F11", true, kF0 + 11, std::nullopt}, {"keypad centre", true, kB2, std::nullopt},
      {"resize", true, kResize, std::nullopt},
      {"CR", false, '\r', 13},      {"LF", false, '\n', 13},       {"Esc", false, 27, 27},
      {"e", false, 'e', 'e'},       {"E", false, 'E', 'E'},        {"Ctrl+A", false, 1, 1},
      {"DEL byte", false, 127, 8},  {"e acute", false, 0xE9, 0x82}, {"box corner", false, 0x2554, 0xC9},
      {"NUL", false, 0, std::nullopt}, {"no CP437 form", false, 0x4E2D, std::nullopt},
      {"glyph of 1", false, 0x263A, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.code, terminal::translate_terminal_key(c.function_key, c.value, kCtrlEndCode)) << c.name;
  // Without a code for Ctrl+End, an extended code is just another key.
  EXPECT_EQ(std::nullopt, terminal::translate_terminal_key(true, kCtrlEndCode, -1));
}

TEST(TerminalKeyTest, AsciiStandInsKeepLineDrawingReadable) {
  struct Case {
    unsigned char byte;
    char shown;
  };
  // Single and double lines stay distinct when horizontal, '-' and '=', but not when vertical.
  // Corners and crossings become '+', blocks and shades '#', and the rest '?', including 0x01 and
  // 0x7F, which are glyphs on this screen and control codes in ASCII.
  const Case cases[] = {{'A', 'A'}, {' ', ' '}, {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'},
                        {0xC9, '+'}, {0xBC, '+'}, {0xC5, '+'}, {0xDA, '+'}, {0xB6, '+'}, {0xDB, '#'},
                        {0xB0, '#'}, {0x82, '?'}, {0x01, '?'}, {0x7F, '?'}};
  // The cast prints the byte as a number, as many of them are not printable.
  for (const Case& c : cases) EXPECT_EQ(c.shown, terminal::ascii_stand_in(c.byte)) << int(c.byte);
}

}  // namespace
}  // namespace console

}  // namespace affinity
