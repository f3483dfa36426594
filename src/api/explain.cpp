#include "affinity/explain.h"

#include "api/run_inputs_state.h"
#include "chapters/explain_render.h"
#include "chapters/explanation.h"

namespace affinity {
namespace {

// The explanation over the inputs' text base, when they have one.
chapters::Explanation explained(const RunInputs& inputs) {
  const RunInputs::State& state = inputs.state();
  if (!state.base_files) return chapters::explain(inputs.document().record(), inputs.today());
  const chapters::ExplainedBase base{*state.base_files, *state.dictionary};
  return chapters::explain(inputs.document().record(), inputs.today(), &base);
}

// The inputs of an explanation of a record made in code.
RunInputs inputs_of(const RecordDocument& document, std::string_view today,
                    const std::optional<std::filesystem::path>& textbase_dir) {
  RunInputs::Given given;
  given.today = std::string(today);
  if (textbase_dir) given.textbase_dir = *textbase_dir;
  return RunInputs(document, RunInputs::Use::kExplanation, std::move(given));
}

}  // namespace

std::string explanation_text(const RunInputs& inputs) { return chapters::explanation_text(explained(inputs)); }

std::string explanation_json(const RunInputs& inputs) { return chapters::explanation_json(explained(inputs)).dump(); }

std::string explanation_text(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  const RecordDocument document(record);
  return explanation_text(inputs_of(document, today, textbase_dir));
}

std::string explanation_json(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  const RecordDocument document(record);
  return explanation_json(inputs_of(document, today, textbase_dir));
}

}  // namespace affinity
