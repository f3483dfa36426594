#include "record/json_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "affinity/errors.h"
#include "base/cp437.h"

namespace affinity::record {
namespace {

using Json = nlohmann::ordered_json;

// Checks the text as the JSON parser reads it, building nothing; an object
// or array nested deeper than kMaxJsonDepth stops it.
class Checker {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(number_integer_t) { return true; }
  bool number_unsigned(number_unsigned_t) { return true; }
  bool number_float(number_float_t, const string_t&) { return true; }
  bool string(string_t&) { return true; }
  bool binary(binary_t&) { return true; }
  bool start_object(std::size_t) { return open(); }
  bool key(string_t& name) {
    if (depth_ == 1) top_member_ = name;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    throw error;
  }

  bool too_deep() const { return too_deep_; }
  const std::string& top_member() const { return top_member_; }

 private:
  bool open() {
    if (depth_ >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  bool too_deep_ = false;
  std::string top_member_;
};

// The end of the number JSON writes that starts at `pos`: its sign, its
// integer part without leading zeros, a fraction and an exponent each with
// at least one digit; `pos` itself where none starts there.
std::size_t number_end(std::string_view text, std::size_t pos) {
  const auto at = [&text](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  const auto digits = [&](std::size_t i) {
    while (at(i) >= '0' && at(i) <= '9') ++i;
    return i;
  };
  std::size_t i = pos;
  if (at(i) == '-') ++i;
  if (at(i) == '0') {
    ++i;
  } else if (const std::size_t end = digits(i); end > i) {
    i = end;
  } else {
    return pos;
  }
  if (at(i) == '.') {
    const std::size_t end = digits(i + 1);
    if (end == i + 1) return pos;
    i = end;
  }
  if (at(i) == 'e' || at(i) == 'E') {
    std::size_t start = i + 1;
    if (at(start) == '+' || at(start) == '-') ++start;
    const std::size_t end = digits(start);
    if (end == start) return pos;
    i = end;
  }
  return i;
}

// The text for the parser to check: each number beyond a double's range,
// which the parser refuses, written as a zero of the same length ("0e000"
// for "1e400"; such a number has at least five characters), so that the
// parser tells of any other fault at its own place. Strings are stepped
// over as the parser reads them; what changes after the parser's first
// fault does not matter.
std::string numbers_in_range(std::string_view text) {
  std::string out(text);
  for (std::size_t pos = 0; pos < out.size();) {
    const char c = out[pos];
    if (c == '"') {
      for (++pos; pos < out.size() && out[pos] != '"'; ++pos) {
        if (out[pos] == '\\') ++pos;
      }
      ++pos;
      continue;
    }
    // A number right after a number's own characters is part of a fault of
    // the text ("-1-1e400"): written as zeros it would join the one before
    // into one number the parser takes, so it is left for the parser to refuse.
    const bool after_number = pos > 0 && std::string_view("0123456789.eE+-").find(out[pos - 1]) != std::string_view::npos;
    const std::size_t end = !after_number && (c == '-' || (c >= '0' && c <= '9')) ? number_end(out, pos) : pos;
    if (end == pos) {
      ++pos;
      continue;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(out.data() + pos, out.data() + end, value);
    if (error != std::errc() || stop != out.data() + end || !std::isfinite(value)) {
      out.replace(pos, 2, "0e");
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(pos) + 2, out.begin() + static_cast<std::ptrdiff_t>(end), '0');
    }
    pos = end;
  }
  return out;
}

// Reads JSON text as the parser reads it, only to tell whether it takes the
// text, and finds the top-level object's members on the way, in one pass.
// A number is taken as JSON writes one, whatever its size: a caller's member
// comes back as written, and a member the record reads checks its own range.
// Where that is simpler it takes less (a text that is not an object): the
// parser then reads the text and tells what is wrong with it, or takes it.
class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : text_(text) {}

  bool read(ObjectText& object) {
    if (text_.starts_with('\xEF') && !text_.starts_with("\xEF\xBB\xBF")) return false;
    pos_ = text_.starts_with('\xEF') ? 3 : 0;
    space();
    if (peek() != '{') return false;
    object.object.begin = pos_++;
    space();
    if (peek() != '}') {
      for (;;) {
        MemberText member;
        member.key.begin = pos_;
        if (peek() != '"' || !string()) return false;
        member.key.end = pos_;
        space();
        if (peek() != ':') return false;
        ++pos_;
        space();
        member.value.begin = pos_;
        if (!value(1)) return false;
        member.value.end = pos_;
        object.members.push_back(member);
        space();
        if (peek() != ',') break;
        ++pos_;
        space();
      }
      if (peek() != '}') return false;
    }
    object.object.end = ++pos_;
    space();
    return pos_ == text_.size();
  }

 private:
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

  void space() { pos_ = skip_space(text_, pos_); }

  // A value inside `open` objects and arrays.
  bool value(std::size_t open) {
    switch (peek()) {
      case '"': return string();
      case '{':
      case '[': return open < kMaxJsonDepth && structure(open + 1);
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  bool structure(std::size_t open) {
    const char close = text_[pos_] == '{' ? '}' : ']';
    ++pos_;
    space();
    if (peek() == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      if (close == '}') {
        if (peek() != '"' || !string()) return false;
        space();
        if (peek() != ':') return false;
        ++pos_;
        space();
      }
      if (!value(open)) return false;
      space();
      if (peek() != ',') break;
      ++pos_;
      space();
    }
    if (peek() != close) return false;
    ++pos_;
    return true;
  }

  bool word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool digits() {
    const std::size_t start = pos_;
    while (peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > start;
  }

  bool number() {
    const std::size_t end = number_end(text_, pos_);
    if (end == pos_) return false;
    pos_ = end;
    return true;
  }

  unsigned hex() {
    if (pos_ + 4 > text_.size()) return 0x110000;
    unsigned value = 0;
    for (std::size_t end = pos_ + 4; pos_ < end; ++pos_) {
      const char c = text_[pos_];
      const unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                             : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                    : 16;
      if (digit == 16) return 0x110000;
      value = value * 16 + digit;
    }
    return value;
  }

  // A byte 0x80 to 0xBF (or from `low` to `high`) follows.
  bool continuation(int low = 0x80, int high = 0xBF) {
    const int c = peek();
    if (c < low || c > high) return false;
    ++pos_;
    return true;
  }

  bool string() {
    ++pos_;
    for (;;) {
      const int c = peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;  // a control character, or the end
      ++pos_;
      if (c == '\\') {
        const int escape = peek();
        ++pos_;
        if (escape == 'u') {
          const unsigned unit = hex();
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!word("\\u")) return false;
            const unsigned low = hex();
            if (low < 0xDC00 || low > 0xDFFF) return false;
          } else if (unit > 0xFFFF) {
            return false;
          }
        } else if (std::string_view("\"\\/bfnrt").find(static_cast<char>(escape)) == std::string_view::npos ||
                   escape < 0) {
          return false;
        }
      } else if (c >= 0x80) {
        // UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, up to U+10FFFF.
        bool valid = false;
        if (c >= 0xC2 && c <= 0xDF) {
          valid = continuation();
        } else if (c == 0xE0) {
          valid = continuation(0xA0) && continuation();
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
          valid = continuation() && continuation();
        } else if (c == 0xED) {
          valid = continuation(0x80, 0x9F) && continuation();
        } else if (c == 0xF0) {
          valid = continuation(0x90) && continuation() && continuation();
        } else if (c >= 0xF1 && c <= 0xF3) {
          valid = continuation() && continuation() && continuation();
        } else if (c == 0xF4) {
          valid = continuation(0x80, 0x8F) && continuation() && continuation();
        }
        if (!valid) return false;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The parser's message without its prefix and without the echo of the bytes it
// last read: "line 3, column 7: syntax error while parsing object - ...".
std::string short_parse_message(const std::string& what) {
  std::string message = what;
  const auto at = message.find(" at line ");
  if (at != std::string::npos) {
    message = message.substr(at + 4);
  } else if (const auto colon = message.find("] "); colon != std::string::npos) {
    message = message.substr(colon + 2);
  }
  const auto echo = message.find("; last read: '");
  if (echo != std::string::npos) {
    const auto expected = message.rfind("; expected ");
    const std::string tail = expected != std::string::npos && expected > echo ? message.substr(expected) : "";
    message = message.substr(0, echo) + tail;
  }
  return message;
}


// Runs the parser over the text with `handler`, turning each fault into an
// InputError naming the place.
template <class Handler>
void parse_with(std::string_view json_text, const std::string& file_label, Handler& handler) {
  try {
    Json::sax_parse(json_text.begin(), json_text.end(), &handler);
    if (handler.too_deep()) {
      const std::string where = handler.top_member().empty() ? "" : handler.top_member() + ": ";
      throw InputError(file_label + ": " + where + "nested more than " + std::to_string(kMaxJsonDepth) +
                       " levels deep");
    }
  } catch (const Json::exception& e) {  // a syntax error
    throw InputError(file_label + ": " + short_parse_message(e.what()));
  }
}

std::size_t skip_string(std::string_view text, std::size_t pos) {
  for (++pos;; ++pos) {
    const char c = text[pos];
    if (c == '"') return pos + 1;
    if (c == '\\') ++pos;
  }
}

unsigned hex_value(std::string_view text, std::size_t pos) {
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = text[i];
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

}  // namespace

ObjectText read_json_object(std::string_view json_text, const std::string& file_label) {
  ObjectText quick;
  if (QuickReader(json_text).read(quick)) return quick;
  // The parser tells what is wrong, or takes a text the quick reading left to it.
  Checker checker;
  parse_with(numbers_in_range(json_text), file_label, checker);
  // The text is now known to be one JSON value, after a byte order mark
  // perhaps, with whitespace around it.
  std::size_t pos = json_text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  pos = skip_space(json_text, pos);
  if (json_text[pos] != '{') throw InputError(file_label + ": expected an object at the top level");
  ObjectText object;
  object.object.begin = pos;
  pos = skip_space(json_text, pos + 1);
  while (json_text[pos] != '}') {
    MemberText member;
    member.key.begin = pos;
    pos = member.key.end = skip_string(json_text, pos);
    pos = skip_space(json_text, skip_space(json_text, pos) + 1);  // past the colon
    member.value.begin = pos;
    pos = member.value.end = skip_value(json_text, pos);
    object.members.push_back(member);
    pos = skip_space(json_text, pos);
    if (json_text[pos] == ',') pos = skip_space(json_text, pos + 1);
  }
  object.object.end = pos + 1;
  return object;
}

std::string key_name(std::string_view key) {
  std::string name;
  if (key.find('\\') == std::string_view::npos) return std::string(key.substr(1, key.size() - 2));
  for (std::size_t pos = 1; pos + 1 < key.size();) base::append_utf8(name, next_string_character(key, pos));
  return name;
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
  // A record's text is mostly indentation: runs of blanks are stepped over
  // eight at a time.
  constexpr std::uint64_t kBlanks = 0x2020202020202020;
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  while (pos < size) {
    const char c = bytes[pos];
    if (static_cast<unsigned char>(c) > ' ') break;  // most often: no whitespace at all
    if (c == ' ') {
      for (std::uint64_t eight = 0; pos + 8 <= size; pos += 8) {
        std::memcpy(&eight, bytes + pos, 8);
        if (eight != kBlanks) break;
      }
      while (pos < size && bytes[pos] == ' ') ++pos;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      ++pos;
    } else {
      break;
    }
  }
  return pos;
}

std::size_t skip_value(std::string_view text, std::size_t pos) {
  const char first = text[pos];
  if (first == '"') return skip_string(text, pos);
  if (first != '[' && first != '{') {
    while (pos < text.size() && std::string_view(",]} \n\r\t").find(text[pos]) == std::string_view::npos) ++pos;
    return pos;
  }
  for (std::size_t depth = 0;;) {
    const char c = text[pos];
    if (c == '"') {
      pos = skip_string(text, pos);
    } else if (c == '[' || c == '{') {
      ++depth;
      ++pos;
    } else if (c == ']' || c == '}') {
      ++pos;
      if (--depth == 0) return pos;
    } else {
      ++pos;
    }
  }
}

char32_t next_string_character(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead != '\\') {
    const auto code_point = base::next_utf8(text, pos);
    return code_point ? *code_point : 0xFFFD;  // checked text holds only valid UTF-8
  }
  const char escape = text[pos + 1];
  pos += 2;
  switch (escape) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'u': break;
    default: return static_cast<unsigned char>(escape);  // '"', '\\', '/'
  }
  const unsigned unit = hex_value(text, pos);
  pos += 4;
  if (unit < 0xD800 || unit > 0xDBFF) return unit;
  // A high surrogate, which checked text always follows with a low one.
  const unsigned low = hex_value(text, pos + 2);
  pos += 6;
  return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

void append_json_character(std::string& out, char32_t code_point) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (code_point) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (code_point < 0x20) {
    out += "\\u00";
    out += kHex[code_point >> 4];
    out += kHex[code_point & 0xF];
  } else {
    base::append_utf8(out, code_point);
  }
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\\') {
      append_json_character(out, byte);
    } else {
      out += c;  // UTF-8 as it is
    }
  }
  out += '"';
}

}  // namespace affinity::record
