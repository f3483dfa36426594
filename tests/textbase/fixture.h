#pragma once

#include <string>
#include <vector>

namespace affinity {

// Small text base files written byte by byte for the tests.
namespace textbase_fixture {

struct Entry {
  std::string key;  // padded to 6 with spaces
  int first = 0;
  int last = 0;
};

inline void append_le16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// An index file: header with `last_record` as N, then one record per entry.
inline std::string index_file(int last_record, const std::vector<Entry>& entries) {
  std::string out = "HEADER..";
  append_le16(out, last_record);
  for (const Entry& e : entries) {
    std::string key = e.key;
    key.resize(6, ' ');
    out += key;
    append_le16(out, e.first);
    append_le16(out, e.last);
  }
  return out;
}

// An index file whose header counts its entries.
inline std::string index_file(const std::vector<Entry>& entries) {
  return index_file(static_cast<int>(entries.size()) + 1, entries);
}

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

}  // namespace textbase_fixture

}  // namespace affinity
