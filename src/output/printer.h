#pragma once

#include "affinity/printer.h"

// What the printed pages are handed to: the raw byte stream of a printer
// device, or a device that renders the pages in another form
// (affinity/printer.h).
namespace output {

using Printer = affinity::Printer;

}  // namespace output
