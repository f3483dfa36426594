#include "textbase/dictionary.h"

#include "base/errors.h"
#include "base/file_bytes.h"

namespace textbase {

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
      throw base::InputError(name + ": line " + std::to_string(dictionary.size() + 1) +
                                ": more than " + std::to_string(kDictionaryRoom) + " entries");
    }
    dictionary.emplace_back(bytes.substr(start, end - start));
    start = next;
  }
  return dictionary;
}

Dictionary load_dictionary(const std::filesystem::path& path) {
  const base::ReadOnlyFile file(path.c_str());
  std::string bytes;
  if (!file.is_open() || !file.read_rest(bytes)) throw base::InputError(path.string() + ": cannot be read");
  return parse_dictionary(bytes, path.string());
}

std::string dictionary_file(const Dictionary& dictionary) {
  std::string out;
  for (const std::string& entry : dictionary) {
    out += entry;
    out += "\n";
  }
  return out;
}

}  // namespace textbase
