#include "textbase/dictionary.h"

#include "affinity/errors.h"
#include "base/file_bytes.h"

namespace affinity::textbase {

Dictionary parse_dictionary(std::string_view bytes, const std::string& name) {
  Dictionary dictionary;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) {
      end = bytes.size();
    } else if (end > start && bytes[end - 1] == '\r') {
      --end;
    }
    if (dictionary.size() == static_cast<std::size_t>(kDictionaryRoom)) {
      throw InputError(name + ": line " + std::to_string(dictionary.size() + 1) +
                                ": more than " + std::to_string(kDictionaryRoom) + " entries");
    }
    dictionary.emplace_back(bytes.substr(start, end - start));
    start = next;
  }
  return dictionary;
}

Dictionary load_dictionary(const std::filesystem::path& path) {
  const base::FileBytes file = base::read_regular_file(path, kMaxDictionaryBytes);
  if (!file.fault.empty()) throw InputError(path.string() + ": " + file.fault);
  // Cut at the bound: the entries read say whether there are too many.
  Dictionary dictionary = parse_dictionary(file.bytes, path.string());
  if (file.cut()) {
    throw InputError(path.string() + ": " + std::to_string(file.size) + " bytes, more than " +
                           std::to_string(kMaxDictionaryBytes));
  }
  return dictionary;
}

std::uint64_t dictionary_fingerprint(const Dictionary& dictionary) {
  std::size_t count = dictionary.size();
  while (count > 0 && dictionary[count - 1].empty()) --count;
  // FNV-1a over every entry and its line end.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  };
  for (std::size_t i = 0; i < count; ++i) {
    for (const char c : dictionary[i]) mix(static_cast<unsigned char>(c));
    mix('\n');
  }
  return (hash ^ (hash >> 48)) & 0xFFFFFFFFFFFFULL;
}

std::string dictionary_file(const Dictionary& dictionary) {
  std::string out;
  for (const std::string& entry : dictionary) {
    out += entry;
    out += "\n";
  }
  return out;
}

}  // namespace affinity::textbase
