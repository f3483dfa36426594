#pragma once

#include <memory>
#include <string>
#include <string_view>

// A CUPS destination that takes the printed report as one job, through the
// server that libcups is set to (CUPS_SERVER, client.conf, the local one).
namespace affinity::cups {

enum class JobFormat { kRaw, kPdf };

class CupsQueue {
 public:
  // Connects to the server and finds the destination: `queue` empty for the
  // default one (LPDEST, PRINTER, lpoptions, then the server's default), as
  // lp finds it. Throws InputError when the server cannot be reached,
  // the destination is not there (the message lists the queues there are) or
  // does not accept jobs. Never asks for a password: a server that wants one
  // is an error.
  static std::unique_ptr<CupsQueue> find(const std::string& queue, const std::string& instance);
  ~CupsQueue();
  CupsQueue(const CupsQueue&) = delete;
  CupsQueue& operator=(const CupsQueue&) = delete;

  // The destination as found: "office" or "office/duplex".
  const std::string& name() const { return name_; }
  // Said at start-up when the job will not print at once (a stopped printer);
  // empty when it will.
  const std::string& warning() const { return warning_; }

  // Sends `document` as one job in the format given (CUPS is never left to
  // guess it) and gives the job's number. Throws RunError; a job that
  // was created is cancelled then, so that no empty job stays queued.
  int submit(std::string_view document, JobFormat format, const std::string& title);

 private:
  struct Destination;
  explicit CupsQueue(std::unique_ptr<Destination> destination);

  std::unique_ptr<Destination> destination_;
  std::string name_;
  std::string warning_;
};

}  // namespace affinity::cups
