#include "printing/printing.h"

// The affinity program itself: no CUPS route, so that libcups (and the many
// libraries it brings) is not loaded by runs that do not print to CUPS.
namespace affinity::printing {

OpenPrintRoute cups_route() { return nullptr; }

}  // namespace affinity::printing
