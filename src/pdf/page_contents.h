#pragma once

#include <optional>
#include <string>
#include <string_view>

// The pages' drawing as a print shop's preflight and a reading tool want it,
// which cairo has no calls for: black in grey (DeviceGray), one ink, rather
// than RGB black, and what the document's structure leaves out (footers,
// separators, the banner's frame) marked as an artifact.
namespace affinity::pdf {

// The PDF document `pdf`, as cairo writes it (a classic cross-reference
// table, each page's content one FlateDecode stream whose length is an
// object of its own), with in each page's content: "0 0 0 rg" and
// "0 0 0 RG" as "0 g" and "0 G"; every text object outside a marked-content
// sequence put in one, "/Artifact BMC ... EMC"; the page group's blending
// space DeviceGray. The objects after a changed one, and the
// cross-reference table, move to match. Nothing when the document is not
// laid out so, or a content stream does not read as cairo writes one.
std::optional<std::string> with_gray_text_and_artifacts(std::string_view pdf);

// One page's content (uncompressed), changed as above; nothing when it does
// not read as cairo writes a page: a string or a marked-content sequence
// left open, or a text object inside another.
std::optional<std::string> gray_text_and_artifacts(std::string_view content);

}  // namespace affinity::pdf
