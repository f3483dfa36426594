#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace affinity {

// What the benchmarks share: the sample inputs and the printed sample record.
namespace bench {

inline std::filesystem::path sample_record() { return std::filesystem::path(AFFINITY_SOURCE_DIR) / "samples/record.json"; }
inline std::filesystem::path sample_textbase() { return std::filesystem::path(AFFINITY_BINARY_DIR) / "textbase"; }

// The bytes of a file; throws std::runtime_error when it cannot be read.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The sample record with output_device "P", as JSON text.
std::string printed_sample_record();

// A folder under the temporary folder for the whole benchmark run.
const std::filesystem::path& scratch_folder();

// The sizes of the inputs a printed report reads: the record file and every
// file of the sample text base.
std::uintmax_t input_bytes(const std::filesystem::path& record);

}  // namespace bench

}  // namespace affinity
