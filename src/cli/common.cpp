#include <ctime>
#include <string>

#include "cli/commands.h"
#include "base/errors.h"

namespace cli {

std::string today_text(const std::optional<std::string>& given) {
  if (given) {
    const std::string& t = *given;
    auto digits = [&](std::size_t from, std::size_t count) {
      for (std::size_t i = from; i < from + count; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
      return true;
    };
    const bool shaped = t.size() == 10 && t[2] == '-' && t[5] == '-' && digits(0, 2) && digits(3, 2) &&
                        digits(6, 4);
    const int month = shaped ? std::stoi(t.substr(0, 2)) : 0;
    const int day = shaped ? std::stoi(t.substr(3, 2)) : 0;
    if (!shaped || month < 1 || month > 12 || day < 1 || day > 31)
      throw base::InputError("--today: expected a date MM-DD-YYYY, got \"" + t + "\"");
    return t;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%m-%d-%Y", &local);
  return buffer;
}

std::string default_textbase_dir() { return AFFINITY_DEFAULT_TEXTBASE; }

}  // namespace cli
