#include "affinity/explain.h"

#include "chapters/explain_render.h"
#include "chapters/explanation.h"

namespace affinity {

std::string explanation_text(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  return chapters::explanation_text(chapters::explain(record, today, textbase_dir));
}

std::string explanation_json(const HandOffRecord& record, std::string_view today,
                             const std::optional<std::filesystem::path>& textbase_dir) {
  return chapters::explanation_json(chapters::explain(record, today, textbase_dir)).dump();
}

}  // namespace affinity
