#!/usr/bin/env bash
# Builds and runs every test twice, each build from its preset in
# CMakePresets.json: "test", with warnings as errors, in build/test (then
# installed into a temporary prefix, with examples/caller built against it),
# and "sanitize", under AddressSanitizer and UndefinedBehaviorSanitizer, in
# build/sanitize, and "tsan", the many-reports-at-once tests alone (on threads
# in process, and as requests to the report service) under ThreadSanitizer,
# in build/tsan. Then the fuzz targets run (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/bootstrap.sh" test
jobs="$(nproc)"
cd "$root"

run_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

echo "== normal build =="
run_preset test
echo "== install, and a calling program against it =="
"$root/scripts/check-install.sh" "$root/build/test"
echo "== sanitizer build =="
run_preset sanitize
echo "== many reports at once, under ThreadSanitizer =="
run_preset tsan
"$root/scripts/fuzz.sh"
