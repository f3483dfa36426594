#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/file_descriptor.h"

// A file, device or pipe that the report writes to while it runs: the printer
// target and the screen log. A reader at the far end of a pipe may go away
// (SIGPIPE is ignored: the write fails with EPIPE) or stop reading; neither
// may leave the run deaf to the end signals (end_signals.h).
namespace affinity::console {

// Told, once, that the open of a FIFO has waited a second for a reader and
// waits on: the path as given. The module writes nothing of its own to
// standard error; the program says so there. Empty: nobody is told.
using WaitingForReader = std::function<void(const std::string& path)>;

class OutputFile {
 public:
  // Opens `path` for writing; a regular file that is not there is created
  // (0666 less the umask). `open_flags` adds O_TRUNC or O_APPEND; with
  // neither, a regular file is written over from its start and end() cuts
  // it at what was written (emptying it first would cost the freeing and the
  // allocating again of its blocks, when a printout is usually as long as
  // the one it replaces; a run killed outright between its first write and
  // the cut leaves the rest of the earlier content after the new). A FIFO that
  // nobody reads yet is waited for, as Unix tools do, and after a second
  // `waiting` is told so.
  // A chain of links is followed by the system, but not through a link of
  // another user in a folder not theirs (base::link_not_to_follow).
  // Throws Interrupted when an end signal is noted while waiting; gives the
  // fault "PATH: cannot open the WHAT: reason" when the open fails, for the
  // caller to throw as what it is where it stands.
  static base::Result<OutputFile> open(const std::string& path, int open_flags, const char* what,
                                       const WaitingForReader& waiting = {});
  // Standard output, named "standard output" in messages; closing this one
  // leaves standard output open. The fault: "standard output: cannot be
  // written: reason".
  static base::Result<OutputFile> standard_output();

  OutputFile(OutputFile&&) noexcept = default;
  OutputFile& operator=(OutputFile&&) noexcept = default;

  // Writes every byte. Gives 0, or the errno of the write that failed (EPIPE
  // when the reader has gone). A write to anything but a regular file waits
  // for room in steps, so a noted end signal is acted on (Interrupted) even
  // when the reader has stopped reading.
  int write_all(std::string_view bytes);

  // Cuts a regular file written over (opened without O_TRUNC or O_APPEND)
  // at the bytes written so far, so that nothing of an earlier, longer
  // content follows them; anything else stays as it is. Gives 0, or the
  // errno of the cut that failed.
  int end();
  // Closes the file; gives 0, or the errno of a failed close.
  int close() { return fd_.close(); }
  // Empties a regular file (what a failed write left of a document is not
  // one); anything else stays as it is.
  void empty();

  const std::string& path() const { return path_; }
  // A regular file (else a device, a FIFO or a pipe).
  bool regular() const { return regular_; }
  // A regular file opened without O_TRUNC or O_APPEND: written over from its
  // start, and cut by end().
  bool written_over() const { return written_over_; }

 private:
  OutputFile(int fd, std::string path, bool regular, bool written_over);

  base::FileDescriptor fd_;
  std::string path_;
  bool regular_ = true;
  bool written_over_ = false;  // a regular file opened without O_TRUNC or O_APPEND
  off_t written_ = 0;          // bytes written so far, from the start
  off_t ended_at_ = -1;        // written_ when end() last found the file ended there
};

// An output written whole once the run has it (a PDF file, a web page),
// through the same writer as the printer and the screen log. A regular file
// at `path` (or none) is replaced as one step (base::replace_file: keeping
// its owner, group, mode and extended attributes, a link planted in its
// place never followed), so that a failed run leaves no half document; so
// is the regular file (or none) at the end of a chain of symbolic links
// there, every link staying a link (no link of another user in a folder not
// theirs is followed). Anything else is opened as OutputFile::open opens it
// and written through it, in place (emptied again when the write fails):
// a device or a pipe, also at the end of a chain of links; a FIFO waits for its reader
// and a stalled one does not keep the end signals out (`waiting` is told
// as OutputFile::open tells it). Throws Interrupted, or RunError "PATH:
// cannot write the WHAT: reason".
void write_whole_output(const std::string& path, std::string_view bytes, const char* what,
                        const WaitingForReader& waiting = {});

// Refuses, before anything is shown, a `path` that write_whole_output could
// not write (base::check_replace_target for a file it replaces, at the end
// of its chain of links too, base::in_place_refusal for anything else). Throws InputError naming the
// path.
void check_whole_output(const std::string& path);

}  // namespace affinity::console
