#include "printing/printing.h"

// The report service answers with documents; it never prints to a CUPS
// queue, so it links no CUPS route and no libcups.
namespace affinity::printing {

OpenPrintRoute cups_route() { return nullptr; }

}  // namespace affinity::printing
