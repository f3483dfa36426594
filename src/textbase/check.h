#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textbase/decode.h"
#include "textbase/text_base.h"

namespace affinity::textbase {

// Checks one base of `dir`: both files there and readable, the index header
// against the file's size, keys sorted and unique, every passage's byte
// records inside the text file and its last record the end-of-line byte of its
// last line, and (with a dictionary) every code inside the dictionary and,
// where the index is marked with the dictionary it was coded against, that
// it is this one (only with a `dictionary_name`, which names it in the fault).
// Gives one line per fault, naming the file, the entry and its key.
// With `keep`, the files as read go there.
std::vector<std::string> check_base(const std::filesystem::path& dir, std::string_view stem,
                                    const Dictionary* dictionary, BaseFileBytes* keep = nullptr,
                                    std::string_view dictionary_name = {});

// Checks the bases `stems` of `dir` (for the report: chapters::report_bases())
// and their dictionary: `dictionary` when given, else the folder's WORDS.TXT,
// whose absence is a fault too. A base marked with the dictionary it was coded
// against is held to the folder's WORDS.TXT, or to the given dictionary when
// `given_name` names it. With `keep`, the bases' files as read go
// there, so that the run uses the very bytes that were checked: a report
// reads each file once.
std::vector<std::string> check_folder(const std::filesystem::path& dir, std::span<const std::string_view> stems,
                                      const Dictionary* dictionary, TextBaseFiles* keep = nullptr,
                                      std::string_view given_name = {});

// The same check of the bases `stems` over the files `files` holds, as a
// check_folder of `dir` without faults kept them: nothing is read, the
// faults name the files in `dir` as check_folder does, and `dictionary` (with
// `given_name` as check_folder takes it) is the one to check the codes and
// marks against.
std::vector<std::string> check_held(const std::filesystem::path& dir, std::span<const std::string_view> stems,
                                    const TextBaseFiles& files, const Dictionary* dictionary,
                                    std::string_view given_name = {});

// The first of the bases `stems` that `files` holds whose index is marked as
// coded against a dictionary other than `dictionary`: its stem. Nothing when
// each is unmarked or marked with this one.
std::optional<std::string> marked_with_another(std::span<const std::string_view> stems, const TextBaseFiles& files,
                                               const Dictionary& dictionary);

}  // namespace affinity::textbase
