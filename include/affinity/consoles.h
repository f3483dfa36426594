#pragma once

// The console backends the module provides (console.h says what a backend
// does): the real terminal, a headless run on a key script, and a screen log
// around any backend, the calling program's own too.
#include "affinity/key_script_console.h"
#include "affinity/screen_log_console.h"
#include "affinity/terminal_console.h"
