/*
 * Prints the title block with both persons' names, one layout for all devices. The device row
 * supplies the frame pieces, margin and gaps, so a change of look belongs there. Text is padded to
 * the inner width, put between the side pieces and sent out line by line; the block then ends with
 * a frame foot or a page prompt.
 */
#include "control/banner.h"

#include <string>
#include <string_view>

#include "base/number_text.h"
#include "report/layout.h"
#include "report/page_sink.h"
#include "report/pager.h"
#include "report/run.h"

namespace affinity::control {
namespace {

constexpr int kNameWidth = 60;
constexpr int kBannerWidth = 66;

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

}  // namespace

Centring centre_name(const std::string& current_name) {
  Centring c;
  c.name = current_name.size() > kNameWidth ? current_name.substr(0, kNameWidth) : current_name;
  const int n = static_cast<int>(c.name.size());
  // An odd blank goes to the right: a name of 5 characters gets 27 on the left and 28 on the
  // right. At 60 characters both are 0, and the cut above keeps them from going negative.
  c.left = (kNameWidth - n) / 2;
  c.right = kNameWidth - n - c.left;
  return c;
}

// One layout on every device: the device's row gives the frame's pieces, the
// margin, the space above, the blank lines inside and how the block ends.
void print_banner(report::RunState& run) {
  const report::DeviceRow& device = run.device();
  const report::BannerFrame& f = device.banner_frame;
  const Centring first = centre_name(run.record.person_names[0][1]);
  const Centring second = centre_name(run.record.person_names[1][1]);

  report::blank_lines(run, device.banner_under_top_margin ? base::number_value(run.record.top_margin) : 1);

  auto line = [&](const std::string& text) {
    report::print_text_line(run, LineKind::kBanner, text, device.banner_margin);
  };
  auto framed = [&](const std::string& text) {
    return std::string(f.left_side) + text + std::string(f.right_side);
  };
  const std::string corners = repeat(f.corner_fill, kBannerWidth);
  const std::string top = std::string(f.top_left) + repeat(f.rule, kNameWidth) + std::string(f.top_right);
  const std::string empty = framed(blanks(kNameWidth));
  auto name_line = [&](const Centring& c) { return framed(blanks(c.left) + c.name + blanks(c.right)); };

  line(corners);
  line(top);
  run.passage.highlight_mode = 1;
  // The counts must add up to kNameWidth or the right side shifts: here 22 + 15 + 23 = 60, and for
  // the subtitle below 18 + 23 + 19 = 60.
  line(framed(blanks(22) + "A F F I N I T Y" + blanks(23)));
  line(empty);
  report::blank_lines(run, device.banner_gaps[0]);
  line(framed(blanks(18) + "The Compatibility Study" + blanks(19)));
  line(empty);
  line(empty);
  report::blank_lines(run, device.banner_gaps[1]);
  line(name_line(first));
  line(empty);
  line(name_line(second));
  line(empty);
  line(empty);
  report::blank_lines(run, device.banner_gaps[2]);
  line(empty);

  switch (device.banner_end) {
    case report::BannerEnd::kFrameFoot:
      // The opening two lines in reverse order, so the frame closes as a mirror of its top.
      line(top);
      line(corners);
      report::blank_lines(run, 2);
      report::blank_lines(run, 3);
      break;
    case report::BannerEnd::kPagePrompt:
      // An abandon thrown here leaves print_banner() and is caught in drive_report().
      report::page_prompt_or_abandon(run);
      break;
  }
}

}  // namespace affinity::control
