/*
 * Turns a record, with or without a text base, into an explanation and renders it as text or JSON.
 * The work is done in the Explanation constructor, which stores a finished model; the renderers
 * only read that model, so one Explanation can be rendered in several forms without being computed
 * again. The overloads that take a record go through the same constructor, with an Explanation
 * that lasts for that one call.
 */
#include "affinity/explain.h"

#include <utility>

#include "api/explanation_model.h"
#include "api/json_text.h"
#include "api/run_inputs_state.h"
#include "chapters/explain_render.h"

namespace affinity {
namespace {

// The explanation over the inputs' text base, when they have one.
chapters::Explanation explained(const RunInputs& inputs) {
  const RunInputs::State& state = inputs.state();
  // Inputs made for an explanation may have no text base; `base_files` is then empty and must not
  // be dereferenced.
  if (!state.base_files) return chapters::explain(inputs.document().record(), inputs.today());
  const chapters::ExplainedBase base{*state.base_files, *state.dictionary};
  return chapters::explain(inputs.document().record(), inputs.today(), &base);
}

// The explanation of a record made in code.
Explanation explanation_of(const HandOffRecord& record, std::string_view today,
                           const std::optional<std::filesystem::path>& textbase_dir) {
  // RunInputs needs the document to outlive it: the temporary inputs below die at the end of the
  // return statement, before this local does.
  const RecordDocument document(record);
  RunInputs::Given given;
  given.today = std::string(today);
  // Without a folder the path stays empty, and no file is read.
  if (textbase_dir) given.textbase_dir = *textbase_dir;
  return Explanation(RunInputs(document, RunInputs::Use::kExplanation, std::move(given)));
}

}  // namespace

Explanation::Explanation(const RunInputs& inputs) : model_(std::make_unique<const Model>(Model{explained(inputs)})) {}
Explanation::~Explanation() = default;
Explanation::Explanation(Explanation&&) noexcept = default;
Explanation& Explanation::operator=(Explanation&&) noexcept = default;
const Explanation::Model& Explanation::model() const { return *model_; }

std::string explanation_text(const Explanation& explanation) {
  return chapters::explanation_text(explanation.model().explanation);
}

std::string explanation_json(const Explanation& explanation, JsonLayout layout) {
  return json_text(chapters::explanation_json(explanation.model().explanation), layout);
}

std::string explanation_text(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  return explanation_text(explanation_of(record, today, textbase_dir));
}

std::string explanation_json(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  return explanation_json(explanation_of(record, today, textbase_dir));
}

}  // namespace affinity
