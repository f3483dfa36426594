#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A CUPS destination that takes the printed report as one job, through the
// server that libcups is set to (CUPS_SERVER, client.conf, the local one).
namespace affinity::cups {

enum class JobFormat { kRaw, kPdf };

// What goes with the job besides the destination's own options.
struct JobSettings {
  JobFormat format = JobFormat::kPdf;
  std::string title;                                         // the job's name, UTF-8
  std::string document_name;                                 // its document's, as lp names a file it prints
  std::optional<int> copies;                                 // --copies
  std::vector<std::pair<std::string, std::string>> options;  // --option NAME=VALUE, in the order given
};

class CupsQueue {
 public:
  // At start-up: connects to the server and finds the destination, `queue`
  // empty for the default one (LPDEST, PRINTER, lpoptions, then the server's
  // default), as lp finds it, with its options as lp sends them (the
  // server's defaults, then lpoptions and the instance's). The settings'
  // options and copies go over those; each is checked against what the
  // destination says it supports (one it declares nothing for is taken as
  // given), then the server validates the whole job.
  //
  // Throws InputError, before the server is asked anything, for a title or
  // an option longer than the server keeps as given; and when the server
  // cannot be reached or does not answer within a few seconds, the
  // destination or its instance is not there (the message lists the ones
  // there are), does not accept jobs, does not support an option's value
  // (the message lists the values it does), asks for authentication, or
  // refuses the job. Never asks for a password.
  static std::unique_ptr<CupsQueue> open(const std::string& queue, const std::string& instance,
                                         const JobSettings& settings);
  ~CupsQueue();
  CupsQueue(const CupsQueue&) = delete;
  CupsQueue& operator=(const CupsQueue&) = delete;

  // The destination as found: "office" or "office/duplex".
  const std::string& name() const { return name_; }
  // Said at start-up, one line each: an option given that the destination
  // declares nothing for (sent unchecked), and that the job will not print
  // at once (a stopped printer); empty when there is nothing to say.
  const std::string& warning() const { return warning_; }

  // Sends `document` as one job, in the settings' format (CUPS is never left
  // to guess it) and with the options found at start-up, and gives the job's
  // number. A job the server names otherwise than by the title is cancelled
  // before its document goes, with a RunError. Throws RunError (every wait
  // on the server is bounded), or affinity::Interrupted when an end signal
  // comes while it waits; a job that was created is cancelled then, so that
  // no empty job stays queued.
  int submit(std::string_view document);

 private:
  struct Destination;
  CupsQueue(std::unique_ptr<Destination> destination, const JobSettings& settings);

  std::unique_ptr<Destination> destination_;
  JobSettings settings_;
  std::string name_;
  std::string warning_;
};

}  // namespace affinity::cups
