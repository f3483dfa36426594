#pragma once

#include <string>
#include <string_view>

// What the program writes to standard output.
namespace affinity::cli {

// Writes all of `text` to standard output (throws affinity::RunError
// "standard output: cannot be written: REASON"). With `shown`, the text is
// written with its control characters written out, its line ends kept.
void write_standard_output(const std::string& text, bool shown = false);

// Writes one message line to standard error, "affinity: " and `message`
// with its control characters written out (affinity::shown_text): every message
// of the program goes through here.
void print_message(std::string_view message);
// The same for a line of its own (a report's "printed 5 pages to ...").
void print_error_line(std::string_view line);

// The text of a write failure's reason: the error number's, or that of EIO
// when the stream kept none.
std::string write_failure_reason(int error);

}  // namespace affinity::cli
