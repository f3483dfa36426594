#pragma once

#include <optional>
#include <string>
#include <string_view>

// The document's language in the PDF catalog (/Lang), which cairo has no
// call for.
namespace affinity::pdf {

// The PDF document `pdf`, as cairo writes it (a classic cross-reference
// table, the catalog one of its objects), with `/Lang (lang)` in its
// catalog and the cross-reference table moved to match; nothing when the
// document is not laid out so.
std::optional<std::string> with_catalog_language(std::string_view pdf, std::string_view lang);

}  // namespace affinity::pdf
