#pragma once

#include "affinity/explain.h"
#include "chapters/explanation.h"

namespace affinity {

// What the renderers read: the text, the JSON and the web page.
struct Explanation::Model {
  chapters::Explanation explanation;
};

}  // namespace affinity
