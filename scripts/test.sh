#!/usr/bin/env bash
# Builds and runs every test twice: a normal build with warnings as errors
# (then installed into a temporary prefix, with examples/caller built against
# it), and a build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/bootstrap.sh" test
jobs="$(nproc)"

run_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -DAFFINITY_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== normal build =="
run_build "$root/build/test"
echo "== install, and a calling program against it =="
"$root/scripts/check-install.sh" "$root/build/test"
echo "== sanitizer build =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build "$root/build/sanitize" -DAFFINITY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
if [ -x "$root/scripts/extra-checks.sh" ]; then
  "$root/scripts/extra-checks.sh"
fi
