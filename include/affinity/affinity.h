#pragma once

// The affinity report module: everything a calling program needs.
#include "affinity/console.h"
#include "affinity/consoles.h"
#include "affinity/errors.h"
#include "affinity/explain.h"
#include "affinity/json_layout.h"
#include "affinity/printer.h"
#include "affinity/profile.h"
#include "affinity/raw_printer.h"
#include "affinity/record.h"
#include "affinity/report.h"
#include "affinity/run_inputs.h"
#include "affinity/shown_text.h"
#include "affinity/textbase.h"
#include "affinity/version.h"
