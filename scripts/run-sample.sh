#!/usr/bin/env bash
# Builds affinity and runs the sample report in this terminal. The build is
# the preset "release" in build/release: the programs, the library and the
# sample text base, all that `cmake --install build/release` takes, and no
# tests; it shows only what it is doing, and its log is build/release/build.log.
# The report runs on a fresh copy of the sample record,
# build/release/sample-record.json, so that the sample itself is never
# changed; the record handed back is there after the run. Arguments go on to
# `affinity report` (--keys END, --printer FILE, ...).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
"$root/scripts/bootstrap.sh"
mkdir -p "$build"
log="$build/build.log"
echo "run-sample: building affinity in $build, a minute or two the first time (log: $log)" >&2
if ! (cd "$root" && cmake --preset release && cmake --build --preset release -j "$(nproc)") >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "run-sample: the build failed (log: $log)" >&2
  exit 1
fi
record="$build/sample-record.json"
cp "$root/samples/record.json" "$record"
status=0
"$build/affinity" report "$record" "$@" || status=$?
out_given=0
for arg in "$@"; do
  case "$arg" in --out|--out=*) out_given=1 ;; esac
done
if [ "$status" = 0 ] && [ "$out_given" = 0 ]; then
  echo "run-sample: the record the report handed back is $record" >&2
fi
exit "$status"
