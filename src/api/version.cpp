/*
 * Hands callers the version text, which a macro fixes at compile time.
 */
#include "affinity/version.h"

namespace affinity {

const char* version() { return AFFINITY_VERSION_TEXT; }

}  // namespace affinity
