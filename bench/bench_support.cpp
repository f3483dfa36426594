/*
 * Whole-file reading and writing for the benchmarks, the sample record switched to printing, and
 * the byte count of a report's inputs. One temporary folder serves the whole process: it is made
 * on first request and removed when the process exits normally.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace affinity {

namespace bench {

std::string read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(path.string() + ": cannot be read");
  struct stat status {};
  std::string bytes;
  // The size is only a first guess: if fstat fails, the buffer starts empty and the loop grows it.
  if (::fstat(fd, &status) == 0) bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t have = 0;
  for (;;) {
    // A full buffer would make read ask for 0 bytes and take the 0 for the end. A 10-byte file
    // fills 10, grows to 4106, reads 0 and is cut back to 10.
    if (have == bytes.size()) bytes.resize(bytes.size() + 4096);
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0) {
      ::close(fd);
      throw std::runtime_error(path.string() + ": cannot be read");
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(have);
  return bytes;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

std::string printed_sample_record() {
  // ordered_json keeps the keys in the file's order.
  auto record = nlohmann::ordered_json::parse(read_file(sample_record()));
  record["output_device"] = "P";
  return record.dump(2) + "\n";
}

namespace {

struct Scratch {
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "affinity-bench-XXXXXX").string();
    // mkdtemp puts the name it made into pattern itself.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~Scratch() {
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

const std::filesystem::path& scratch_folder() {
  static const Scratch scratch;
  return scratch.path;
}

std::uintmax_t input_bytes(const std::filesystem::path& record) {
  std::uintmax_t total = std::filesystem::file_size(record);
  // Subfolders are not entered.
  for (const auto& entry : std::filesystem::directory_iterator(sample_textbase()))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

}  // namespace bench

}  // namespace affinity
