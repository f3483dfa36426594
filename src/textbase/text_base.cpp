// Stand-in; the text base reader replaces it.
#include "textbase/text_base.h"

namespace textbase {

struct TextBase::OpenFiles {};
TextBase::TextBase(std::filesystem::path folder) : folder_(std::move(folder)) {}
TextBase::~TextBase() { close(); }
std::optional<PassageRange> TextBase::find_passage(const std::string&, std::string_view) { return std::nullopt; }
std::optional<unsigned char> TextBase::text_byte(int) { return std::nullopt; }
void TextBase::close() {}

}  // namespace textbase
