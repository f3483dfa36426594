#pragma once

#include <string>

#include <nlohmann/json.hpp>

// What the program writes to standard output.
namespace affinity::cli {

// Indented JSON with every array of plain values on one line, so that a
// person's thirteen scores or nine marks read as one row.
std::string readable_json(const nlohmann::ordered_json& value);

// Writes all of `text` to standard output (throws affinity::RunError
// "standard output: cannot be written").
void write_standard_output(const std::string& text);

}  // namespace affinity::cli
