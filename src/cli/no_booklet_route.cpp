#include "printing/printing.h"

// The affinity program itself is linked statically, and Pango, which the
// booklet is typeset with, has no static archive: it hands booklet runs over
// to affinity-print.
namespace affinity::printing {

OpenBooklet booklet_route() { return nullptr; }

}  // namespace affinity::printing
