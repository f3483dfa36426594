#pragma once

#include "affinity/record.h"

// The hand-off record (affinity/record.h) by its names inside the module.
namespace control {

using affinity::kCorePositions;
using affinity::kCoreRow;
using affinity::kDictionarySize;
using affinity::kFamilyMarkerRow;
using affinity::kMasterMarkerRow;
using affinity::kNameVariants;
using affinity::kNumberRows;
using affinity::kPersons;

using affinity::HandOffRecord;
using affinity::NumberTable;

}  // namespace control
