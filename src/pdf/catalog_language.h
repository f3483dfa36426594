#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a PDF document says of itself beyond what cairo writes: its language
// in the catalog (/Lang), which cairo has no call for, and the creation date
// in the form cairo's metadata takes.
namespace affinity::pdf {

// "YYYY-MM-DDThh:mm:ssZ" for `seconds` since 1970, the form cairo writes as
// the creation date; empty when the time has no calendar date.
std::string iso_time(long long seconds);

// The PDF document `pdf`, as cairo writes it (a classic cross-reference
// table, the catalog one of its objects), with `/Lang (lang)` in its
// catalog and the cross-reference table moved to match; nothing when the
// document is not laid out so.
std::optional<std::string> with_catalog_language(std::string_view pdf, std::string_view lang);

}  // namespace affinity::pdf
