#include "terminal/terminal.h"

#include <curses.h>
#include <term.h>
#undef bell  // a terminfo capability name in term.h; ours is the bell() operation
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <locale.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "affinity/errors.h"
#include "affinity/terminal_console.h"
#include "base/cp437.h"
#include "console/end_signals.h"

namespace affinity::terminal {

std::optional<int> translate_terminal_key(bool function_key, std::uint32_t value, int ctrl_end) {
  if (function_key) {
    const int code = static_cast<int>(value);
    if (code == ctrl_end) return key::kCtrlEnd;
    if (code >= KEY_F(1) && code <= KEY_F(10)) return key::kF1 + (code - KEY_F(1));
    switch (code) {
      case KEY_UP: return key::kUp;
      case KEY_DOWN: return key::kDown;
      case KEY_LEFT: return key::kLeft;
      case KEY_RIGHT: return key::kRight;
      // A VT220 keypad has Find and Select where a PC has Home and End, and
      // terminal descriptions such as xterm-mono name those keys so.
      case KEY_HOME: case KEY_A1: case KEY_FIND: return key::kHome;
      case KEY_END: case KEY_C1: case KEY_SELECT: return key::kEnd;
      case KEY_IC: return key::kIns;
      case KEY_DC: return key::kDel;
      case KEY_PPAGE: case KEY_A3: return key::kPgUp;
      case KEY_NPAGE: case KEY_C3: return key::kPgDn;
      case KEY_ENTER: return key::kEnter;
      case KEY_BACKSPACE: return 8;
      default: return std::nullopt;
    }
  }
  if (value == '\r' || value == '\n') return key::kEnter;
  if (value == 127) return 8;  // a terminal's Backspace; the PC key gives 8
  if (value == 0) return std::nullopt;
  if (value < 128) return static_cast<int>(value);
  const std::optional<unsigned char> byte = base::unicode_to_cp437(static_cast<char32_t>(value));
  if (byte && *byte >= 128) return *byte;
  return std::nullopt;
}

char ascii_stand_in(unsigned char byte) {
  if (byte >= 32 && byte < 127) return static_cast<char>(byte);
  switch (byte) {
    case 196: return '-';
    case 205: return '=';
    case 179: case 186: return '|';
    case 176: case 177: case 178: case 219: case 220: case 221: case 222: case 223: case 254: return '#';
    default: break;
  }
  if (byte >= 179 && byte <= 218) return '+';
  return '?';
}

}  // namespace affinity::terminal

namespace affinity {
namespace {

// How long one getch waits, so that a noted signal is seen soon.
constexpr int kKeyWaitMs = 100;
// What to do when the terminal cannot show the report.
constexpr const char* kTerminalAdvice =
    "set TERM to a terminal type that can place the cursor (such as xterm), or run without a terminal: "
    "headless with --keys, or printed with --printer";
// How long a terminal that hung up is given for its SIGHUP to arrive.
constexpr int kHangupSignalWaitMs = 500;

// PC colour numbers (blue 1, red 4) to curses colour numbers (red 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

struct TerminalConsole::Curses {
  SCREEN* screen = nullptr;
  // The terminal's input and output: standard input and output, or, when
  // either is redirected or piped, the terminal opened from /dev/tty.
  FILE* tty_in = nullptr;
  FILE* tty_out = nullptr;
  FILE* term_in = stdin;
  FILE* term_out = stdout;
  bool alternate_screen = true;  // the terminal keeps the shell's screen apart while the report is shown
  bool unicode = false;
  bool colours = false;
  bool colours16 = false;
  int text_colour = 0x07;
  int ctrl_end = -1;
  bool too_small = false;
  std::optional<ScreenModel> shown;  // what the terminal shows of the model
  std::map<int, short> pairs;        // (fg << 8 | bg) -> colour pair
  short next_pair = 1;
  std::optional<console::EndSignalGuard> end_signals;
  int cursor_visibility = -1;
  // The user's character type, as the environment names it, for the thread
  // that shows the terminal while it has it, so that curses writes and reads
  // the terminal's characters in its encoding; the process's locale, and every
  // other thread's, stay as the caller set them. The thread's own locale
  // comes back with the terminal.
  locale_t user_locale = nullptr;
  locale_t caller_locale = nullptr;

  Curses() = default;
  ~Curses() {
    if (user_locale) {
      ::uselocale(caller_locale);
      ::freelocale(user_locale);
    }
    if (tty_in) std::fclose(tty_in);
    if (tty_out) std::fclose(tty_out);
  }
  Curses(const Curses&) = delete;
  Curses& operator=(const Curses&) = delete;

  void open_terminal();
  void use_user_locale();
  void draw(const ScreenModel& model);
  void draw_cell(int row, int column, const Cell& cell);
  void show_too_small(int height, int width);
  short pair_for(short fg, short bg);
  attr_t attributes_for(unsigned char attr, short& pair);
  wchar_t character_for(unsigned char byte) const;
  // One key from curses within `wait_ms` (0: only a pending one); handles
  // resizing; nothing when none came or the key has no translation. With
  // `characters_only`, a key without a character code of its own (PgUp, End,
  // F5: their codes come from read_key's table) is taken and gives nothing.
  std::optional<int> next_key(int wait_ms, bool characters_only = false);
  std::optional<int> after_escape();
  void check_terminal_gone();
};

namespace {

// The sequences that common terminals send for the report's keys. When TERM
// names another terminal than the one in use (a terminal multiplexer with an
// xterm TERM, say), curses would not know them and the keys would be lost;
// each is added where the terminal description leaves it free.
void define_common_key_sequences() {
  struct Sequence {
    const char* bytes;
    int key;
  };
  static const Sequence kSequences[] = {
      {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME}, {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},
      {"\033[4~", KEY_END},  {"\033[8~", KEY_END},  {"\033[F", KEY_END},    {"\033OF", KEY_END},
      {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
      {"\033[A", KEY_UP},    {"\033OA", KEY_UP},    {"\033[B", KEY_DOWN},   {"\033OB", KEY_DOWN},
      {"\033[C", KEY_RIGHT}, {"\033OC", KEY_RIGHT}, {"\033[D", KEY_LEFT},   {"\033OD", KEY_LEFT},
      {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)},  {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
      {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},
      {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
  };
  for (const Sequence& s : kSequences) {
    if (key_defined(s.bytes) == 0) define_key(s.bytes, s.key);
  }
}

}  // namespace

// With standard input or output redirected or piped (the handed-back record
// going to a file or to jq) the report still runs on the terminal, opened
// from /dev/tty as less does; only a run without any terminal is refused.
void TerminalConsole::Curses::open_terminal() {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return;
  const auto open_tty = [](int flags, const char* mode) {
    const int fd = ::open("/dev/tty", flags | O_CLOEXEC | O_NOCTTY);
    FILE* file = fd < 0 ? nullptr : ::fdopen(fd, mode);
    if (!file) {
      if (fd >= 0) ::close(fd);
      throw InputError("no terminal for an interactive run (use --keys for a headless run)");
    }
    return file;
  };
  tty_in = open_tty(O_RDONLY, "r");
  tty_out = open_tty(O_WRONLY, "w");
  term_in = tty_in;
  term_out = tty_out;
}

void TerminalConsole::Curses::use_user_locale() {
  // The character type alone, as the environment names it (LC_ALL, LC_CTYPE,
  // LANG), over the thread's locale: numbers and dates the thread writes
  // meanwhile stay as they were. A locale that is not there leaves the
  // thread's as it is.
  const locale_t caller = ::uselocale(static_cast<locale_t>(nullptr));
  const locale_t base = ::duplocale(caller);
  if (!base) return;
  user_locale = ::newlocale(LC_CTYPE_MASK, "", base);
  if (!user_locale) {
    ::freelocale(base);
    return;
  }
  caller_locale = ::uselocale(user_locale);
}

TerminalConsole::TerminalConsole(int text_colour) : text_colour_(text_colour) {}

TerminalConsole::~TerminalConsole() { release(); }

void TerminalConsole::acquire() {
  auto acquired = std::make_unique<Curses>();
  Curses& c = *acquired;
  c.open_terminal();
  const char* term = std::getenv("TERM");
  if (!term || !*term) throw InputError(std::string("TERM is not set: ") + kTerminalAdvice);

  c.use_user_locale();
  c.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  c.text_colour = text_colour_ & 0xFF;

  // Our handlers go in before curses starts, so that curses leaves SIGINT and
  // SIGTERM to us; it keeps its own for SIGTSTP (suspend with the terminal
  // restored, repaint on resume) and SIGWINCH (KEY_RESIZE).
  // The terminal type is looked up first: a newterm that fails leaves memory
  // behind.
  int lookup = 0;
  if (setupterm(term, ::fileno(c.term_out), &lookup) != OK)
    throw InputError(std::string("unknown terminal type \"") + term + "\" (no terminfo entry): " + kTerminalAdvice);
  // The framed screen is drawn by placing the cursor; without that it would be
  // a run of characters across the terminal.
  const auto has = [](const char* capability) {
    const char* value = tigetstr(const_cast<char*>(capability));
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
  };
  const bool addressable = has("cup");
  c.alternate_screen = has("smcup");
  del_curterm(cur_term);
  if (!addressable)
    throw InputError(std::string("terminal type \"") + term + "\" cannot place the cursor: " + kTerminalAdvice);

  c.end_signals.emplace();
  c.screen = newterm(term, c.term_out, c.term_in);
  if (!c.screen) {
    c.end_signals.reset();
    throw RunError(std::string("cannot start the terminal \"") + term + "\"");
  }
  set_term(c.screen);
  if (!std::getenv("ESCDELAY")) set_escdelay(50);
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);

  define_common_key_sequences();

  const char* no_color = std::getenv("NO_COLOR");
  if (has_colors() && !(no_color && *no_color)) {
    start_color();
    c.colours = true;
    c.colours16 = COLORS >= 16;
  }
  const char* ctrl_end = tigetstr(const_cast<char*>("kEND5"));
  if (ctrl_end && ctrl_end != reinterpret_cast<char*>(-1)) {
    const int code = key_defined(ctrl_end);
    if (code > 0) c.ctrl_end = code;
  }
  erase();
  refresh();
  curses_ = std::move(acquired);
}

namespace {

// A terminfo string as the terminal takes it: the padding ("$<50>") is a
// delay for terminals of old, left out.
std::string without_padding(std::string_view capability) {
  std::string out;
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      const std::size_t end = capability.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

}  // namespace

void TerminalConsole::give_back(const ScreenModel&) { release(); }

void TerminalConsole::release() {
  if (!curses_) return;
  Curses& c = *curses_;
  endwin();
  // Without an alternate screen the report would stay on the terminal, an
  // empty frame above the shell's prompt: the screen is cleared and the
  // prompt comes at its top, as on a terminal that keeps the shell's screen
  // apart (a terminal that cannot clear gets the prompt below the frame).
  if (!c.alternate_screen) {
    const char* clear = tigetstr(const_cast<char*>("clear"));
    if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) {
      std::fputs(without_padding(clear).c_str(), c.term_out);
    } else {
      std::fputs("\r\n", c.term_out);
    }
    std::fflush(c.term_out);
  }
  delscreen(c.screen);
  c.end_signals.reset();
  curses_.reset();
}

short TerminalConsole::Curses::pair_for(short fg, short bg) {
  const int key = fg << 8 | bg;
  if (const auto it = pairs.find(key); it != pairs.end()) return it->second;
  if (next_pair >= COLOR_PAIRS) return 0;  // out of pairs: the terminal's own colours
  const short pair = next_pair++;
  init_pair(pair, fg, bg);
  pairs.emplace(key, pair);
  return pair;
}

// With colours: the foreground's low three bits and the background pick curses
// colours; the bright bit (3) picks the upper eight colours where the terminal
// has 16, else it is shown bold. The blink bit (7) blinks.
// Without colours (NO_COLOR, or a terminal that has none) highlighted cells
// must still stand out: a foreground that is bright or differs from the text
// colour's is shown bold; a background that differs from the text colour's
// (with the usual text colour: any but black) is shown reversed.
attr_t TerminalConsole::Curses::attributes_for(unsigned char attr, short& pair) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  pair = 0;
  if (colours) {
    short fg_colour = kCursesColour[fg & 0x07];
    if (fg & 0x08) {
      if (colours16) fg_colour = static_cast<short>(fg_colour + 8);
      else attrs |= A_BOLD;
    }
    pair = pair_for(fg_colour, kCursesColour[bg]);
    return attrs;
  }
  if ((fg & 0x08) || fg != (text_colour & 0x0F)) attrs |= A_BOLD;
  if (bg != ((text_colour >> 4) & 0x07)) attrs |= A_REVERSE;
  return attrs;
}

wchar_t TerminalConsole::Curses::character_for(unsigned char byte) const {
  if (unicode) return static_cast<wchar_t>(base::cp437_glyph(byte));
  if (byte == 0) return L' ';
  return static_cast<wchar_t>(terminal::ascii_stand_in(byte));
}

void TerminalConsole::Curses::draw_cell(int row, int column, const Cell& cell) {
  short pair = 0;
  const attr_t attrs = attributes_for(cell.attr, pair);
  const wchar_t text[2] = {character_for(cell.ch), L'\0'};
  cchar_t out;
  setcchar(&out, text, attrs, pair, nullptr);
  // The last cell of an 80x25 terminal reports an error (no room to move on)
  // but is drawn.
  mvadd_wch(row - 1, column - 1, &out);
}

// The message is wrapped at word ends to the width there is, so that all of
// it is seen however narrow the terminal.
void TerminalConsole::Curses::show_too_small(int height, int width) {
  const std::string message = "affinity needs a terminal of at least 80x25; this one is " +
                              std::to_string(width) + "x" + std::to_string(height) +
                              ". Make it larger to go on, or press q (or Ctrl-C) to leave.";
  erase();
  std::vector<std::string> wrapped(1);
  std::size_t pos = 0;
  const auto room = static_cast<std::size_t>(std::max(width, 1));
  while (pos < message.size()) {
    std::size_t end = message.find(' ', pos);
    if (end == std::string::npos) end = message.size();
    std::string word = message.substr(pos, end - pos);
    pos = end + 1;
    while (!word.empty()) {
      std::string& line = wrapped.back();
      const std::size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
      if (need <= room) {
        if (!line.empty()) line += ' ';
        line += word;
        word.clear();
      } else if (line.empty()) {  // a word longer than the width: cut
        line = word.substr(0, room);
        word.erase(0, room);
        wrapped.emplace_back();
      } else {
        wrapped.emplace_back();
      }
    }
  }
  for (int row = 0; row < height && row < static_cast<int>(wrapped.size()); ++row)
    mvaddnstr(row, 0, wrapped[static_cast<std::size_t>(row)].c_str(), width);
  if (cursor_visibility != 0) {
    curs_set(0);
    cursor_visibility = 0;
  }
  refresh();
}

void TerminalConsole::Curses::draw(const ScreenModel& model) {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  if (height < kRows || width < kColumns) {
    too_small = true;
    shown = model;
    show_too_small(height, width);
    return;
  }
  if (too_small) {
    too_small = false;
    erase();
    shown.reset();
  }
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = model.at(row, column);
      if (shown) {
        const Cell& was = shown->at(row, column);
        if (was.ch == cell.ch && was.attr == cell.attr) continue;
      }
      draw_cell(row, column, cell);
    }
  }
  shown = model;
  const bool visible = model.cursor_row >= 1 && model.cursor_row <= kRows && model.cursor_column >= 1 &&
                       model.cursor_column <= kColumns;
  if (visible) move(model.cursor_row - 1, model.cursor_column - 1);
  const int want = visible ? 1 : 0;
  if (cursor_visibility != want && curs_set(want) != ERR) cursor_visibility = want;
  refresh();
}

void TerminalConsole::Curses::check_terminal_gone() {
  struct pollfd fd {::fileno(term_in), POLLIN, 0};
  if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
  // A terminal that hangs up (its window closed) sends SIGHUP, which may come
  // a moment after the hangup shows on the terminal: the run ends by that
  // signal, as by any end signal.
  for (int waited = 0; waited < kHangupSignalWaitMs; waited += 10) {
    console::stop_on_end_signal();
    ::poll(nullptr, 0, 10);
  }
  console::stop_on_end_signal();
  throw RunError("the terminal went away");
}

// Curses has given Esc. Esc alone is the key; Esc with more input right behind
// it is Alt with a key, or a key sequence curses does not know: it is read to
// its end and dropped, except the sequences of Ctrl+End.
std::optional<int> TerminalConsole::Curses::after_escape() {
  timeout(0);
  wint_t ch = 0;
  int got = get_wch(&ch);
  if (got == ERR) return key::kEsc;
  if (got == KEY_CODE_YES || ch != L'[') {
    if (got != KEY_CODE_YES && ch == L'O') get_wch(&ch);
    return std::nullopt;
  }
  std::string sequence;
  while ((got = get_wch(&ch)) == OK && sequence.size() < 16) {
    sequence += static_cast<char>(ch & 0x7F);
    if (ch >= 0x40 && ch <= 0x7E) break;
  }
  if (sequence == "1;5F" || sequence == "4;5~" || sequence == "8^") return key::kCtrlEnd;
  return std::nullopt;
}

std::optional<int> TerminalConsole::Curses::next_key(int wait_ms, bool characters_only) {
  timeout(wait_ms);
  wint_t ch = 0;
  const int got = get_wch(&ch);
  if (got == ERR) {
    check_terminal_gone();
    return std::nullopt;
  }
  const bool function_key = got == KEY_CODE_YES;
  if (function_key && ch == KEY_RESIZE) {
    if (shown) {
      const ScreenModel model = *shown;
      shown.reset();
      clearok(curscr, TRUE);
      erase();
      draw(model);
    }
    return std::nullopt;
  }
  if (too_small) {
    // Nothing can be seen: keys are not taken, but q leaves.
    if (!function_key && (ch == L'q' || ch == L'Q')) {
      int height = 0;
      int width = 0;
      getmaxyx(stdscr, height, width);
      throw RunError("the terminal is " + std::to_string(width) + "x" + std::to_string(height) +
                             ", smaller than the report's 80x25: left with q");
    }
    return std::nullopt;
  }
  if (!function_key && ch == 27) {
    const std::optional<int> code = after_escape();
    return characters_only && code != key::kEsc ? std::nullopt : code;
  }
  // Of the keys curses decodes, only Enter and Backspace carry a character.
  if (characters_only && function_key && ch != KEY_ENTER && ch != KEY_BACKSPACE) return std::nullopt;
  return terminal::translate_terminal_key(function_key, static_cast<std::uint32_t>(ch), ctrl_end);
}

void TerminalConsole::present(const ScreenModel& model) { curses_->draw(model); }

int TerminalConsole::wait_key(const ScreenModel& model) {
  curses_->draw(model);
  for (;;) {
    console::stop_on_end_signal();
    if (const std::optional<int> code = curses_->next_key(kKeyWaitMs)) {
      console::stop_on_end_signal();
      return *code;
    }
  }
}

std::optional<int> TerminalConsole::poll_key() {
  console::stop_on_end_signal();
  std::optional<int> code = curses_->next_key(0, true);
  console::stop_on_end_signal();
  return code;
}

void TerminalConsole::discard_typeahead() { flushinp(); }

void TerminalConsole::bell() { beep(); }

}  // namespace affinity
