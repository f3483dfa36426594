#pragma once

namespace affinity::report { struct RunState; }

namespace affinity::chapters {

// The last page of the report: birth date, birth name and current name of
// both persons. On paper it finishes the last sheet; on the screen it ends
// with the closing page prompt, after which `abandoned` is 0.
void personal_data_page(report::RunState& run);

}  // namespace affinity::chapters
