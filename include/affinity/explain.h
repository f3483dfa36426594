#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "affinity/json_layout.h"
#include "affinity/record.h"
#include "affinity/run_inputs.h"

// Why each person got each chapter letter, and which passages each chapter
// looks up: the values the letter rules read, every rule that held (the last
// decides), the exchanges and rewrites of the pair keys, and the lookups, as
// the report itself does them (docs/explain.md).
namespace affinity {

// One explanation, made once and handed to each of its renderers.
class Explanation {
 public:
  // Explains the record of `inputs` (which is not changed), with ages as of
  // their date, over the same text base and dictionary as a report on the
  // same document (RunInputs). With a text base, each lookup says whether the
  // folder's base holds the key and how many lines its passage has; inputs
  // without one (RunInputs::Use::kExplanation, no folder given) read no file.
  explicit Explanation(const RunInputs& inputs);
  ~Explanation();
  Explanation(Explanation&&) noexcept;
  Explanation& operator=(Explanation&&) noexcept;

  // What the module's renderers read.
  struct Model;
  const Model& model() const;

 private:
  std::unique_ptr<const Model> model_;
};

// As text for people: lines of at most 80 columns, UTF-8, each ended by a line feed.
std::string explanation_text(const Explanation& explanation);

// As one JSON object (UTF-8), with the members of docs/explain.md.
std::string explanation_json(const Explanation& explanation, JsonLayout layout = JsonLayout::kOneLine);

// The same for a record made in code (RecordDocument(record)), with ages as
// of `today` (MM-DD-YYYY) and the text base `textbase_dir`, if any: a folder
// the report would refuse (a damaged base) is refused the same way; the JSON
// on one line. Throws InputError.
std::string explanation_text(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir = std::nullopt);
std::string explanation_json(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir = std::nullopt);

}  // namespace affinity
