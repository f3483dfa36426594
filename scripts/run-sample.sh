#!/usr/bin/env bash
# Builds affinity and runs the sample report in this terminal, on a copy of
# the sample record so that the sample itself is never changed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j "$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/samples/record.json" "$work/record.json"
"$root/build/release/affinity" report "$work/record.json" "$@"
