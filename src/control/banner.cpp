/*
 * Builds the report's title block and sends it out line by line. The two names are cut and centred
 * first; then one sequence of calls serves both layouts, with the frame pieces and margin picked
 * by asking the sink whether it uses the paper layout. The screen path adds blank lines and ends
 * at a page prompt, while paper closes the frame and returns before it.
 */
#include "control/banner.h"

#include <string>

#include "base/number_text.h"
#include "report/run.h"
#include "report/layout.h"
#include "report/pager.h"

namespace affinity::control {
namespace {

constexpr int kNameWidth = 60;

struct FramePieces {
  std::string corner_fill, top_left, top_right, left_side, right_side, rule;
};

const FramePieces kPaperFrame = {"*", "* +", "+ *", "* |", "| *", "-"};
const FramePieces kScreenFrame = {" ", " ", " ", " ", " ", " "};

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

}  // namespace

Centring centre_name(const std::string& current_name) {
  Centring c;
  // The cut also keeps left and right from going below zero; blanks() casts its count to size_t,
  // where a negative one would become a huge length.
  c.name = current_name.size() > kNameWidth ? current_name.substr(0, kNameWidth) : current_name;
  const int n = static_cast<int>(c.name.size());
  c.left = (kNameWidth - n) / 2;
  // Takes what is left over, so an odd remainder goes to the right: 5 characters give 27 and 28.
  c.right = kNameWidth - n - c.left;
  return c;
}

void print_banner(report::ReportRun& run) {
  const Centring first = centre_name(run.record.person_names[0][1]);
  const Centring second = centre_name(run.record.person_names[1][1]);
  const bool screen = !run.sink().paper_layout();
  const FramePieces& f = screen ? kScreenFrame : kPaperFrame;

  // 8 plus the one-character side, or 6 plus the three-character side on paper, both come to 9.
  int margin = 8;
  if (screen) {
    report::blank_lines(run, 1);
  } else {
    margin = 6;
    report::blank_lines(run, base::number_value(run.record.top_margin));
  }

  auto line = [&](const std::string& text) { report::print_text_line(run, LineKind::kBanner, text, margin); };
  const std::string top = f.top_left + repeat(f.rule, kNameWidth) + f.top_right;
  const std::string empty = f.left_side + blanks(kNameWidth) + f.right_side;
  auto name_line = [&](const Centring& c) {
    return f.left_side + blanks(c.left) + c.name + blanks(c.right) + f.right_side;
  };

  line(repeat(f.corner_fill, 66));
  line(top);
  run.passage.highlight_mode = 1;
  // 22 + 15 + 23 fills the 60 columns; a title of another length needs other counts.
  line(f.left_side + blanks(22) + "A F F I N I T Y" + blanks(23) + f.right_side);
  line(empty);
  if (screen) report::blank_lines(run, 2);
  line(f.left_side + blanks(18) + "The Compatibility Study" + blanks(19) + f.right_side);
  line(empty);
  line(empty);
  if (screen) report::blank_lines(run, 1);
  line(name_line(first));
  line(empty);
  line(name_line(second));
  line(empty);
  line(empty);
  if (screen) report::blank_lines(run, 1);
  line(empty);
  if (!screen) {
    line(top);
    line(repeat(f.corner_fill, 66));
    report::blank_lines(run, 2);
    report::blank_lines(run, 3);
    return;
  }
  report::page_prompt_or_abandon(run);
}

}  // namespace affinity::control
