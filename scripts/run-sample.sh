#!/usr/bin/env bash
# Builds affinity and runs the sample report in this terminal, on a copy of
# the sample record so that the sample itself is never changed. Only the
# program and the sample text base are built (no tests), and the build says
# nothing unless it fails; its log is build/release/build.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
"$root/scripts/bootstrap.sh"
mkdir -p "$build"
log="$build/build.log"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DAFFINITY_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)" --target affinity sample_textbase; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run-sample: the build failed (log: $log)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/samples/record.json" "$work/record.json"
"$build/affinity" report "$work/record.json" "$@"
