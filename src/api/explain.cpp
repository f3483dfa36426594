/*
 * Produces the explanation of a record as text or as JSON. Both forms take the same path: the text
 * base folder, if one is given, is checked first, then the chapters code builds one explanation
 * from the record and date, and only the last rendering step differs.
 */
#include "affinity/explain.h"

#include "affinity/errors.h"
#include "chapters/chapters.h"
#include "chapters/explain_render.h"
#include "chapters/explanation.h"
#include "textbase/check.h"
#include "textbase/dictionary.h"

namespace affinity {
namespace {

// A folder the report would refuse is refused here the same way, so that a
// damaged base is never explained as keys it lacks.
void check_text_base(const HandOffRecord& record, const std::optional<std::filesystem::path>& textbase_dir) {
  if (!textbase_dir) return;
  const std::filesystem::path words = *textbase_dir / textbase::kDictionaryFileName;
  // A record that carries its own dictionary is checked with that one, and the folder's dictionary
  // file is not loaded here.
  const textbase::Dictionary dictionary =
      record.word_dictionary.empty() ? textbase::load_dictionary(words) : textbase::Dictionary(record.word_dictionary);
  // The last argument names the dictionary in fault messages, so it must match the choice made
  // above.
  const auto faults = textbase::check_folder(*textbase_dir, chapters::report_bases(), &dictionary, nullptr,
                                             record.word_dictionary.empty() ? words.string() : "word_dictionary");
  // Stops at the first fault; the others are not reported.
  if (!faults.empty()) throw InputError("text base " + textbase_dir->string() + ": " + faults.front());
}

}  // namespace

std::string explanation_text(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  check_text_base(record, textbase_dir);
  return chapters::explanation_text(chapters::explain(record, today, textbase_dir));
}

std::string explanation_json(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  check_text_base(record, textbase_dir);
  return chapters::explanation_json(chapters::explain(record, today, textbase_dir)).dump();
}

}  // namespace affinity
