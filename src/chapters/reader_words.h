#pragma once

#include <string>

#include "chapters/explanation.h"

namespace affinity::chapters {

// Why a person got a chapter letter, in the person's own terms, to follow
// `the letter "M": `: what the deciding rule of each table says of their
// numbers, and what of their marks held, name by name ("your 2-6-9 and 3-5
// numbers stand out, with the 6 or 9 stressed and no 7 among your numbers;
// your birth name repeats the number 9"). Empty when the trace holds neither.
// The words are ASCII, but for the letters themselves (CP437 as classified).
std::string reader_words(const PersonTrace& person);

}  // namespace affinity::chapters
