#!/usr/bin/env bash
# The report service under load on the loopback: wrk posts the printed sample
# record to `affinity-serve` for each format (html, pdf, raw) at each number
# of server threads, and gives the throughput and the p50 and p99 latency,
# with the in-process figure of the same build beside it when the build has
# the benchmarks (BM_ReportsOnThreadsSharedFolder).
#
#   bench/serve.sh [-t "1 4 15"] [-c CONNECTIONS] [-d SECONDS] [BUILD_DIR]
#
#   -t THREADS      the server's thread counts (default "1 4 15")
#   -c CONNECTIONS  wrk's connections (default 64)
#   -d SECONDS      each run's length (default 10)
#
# BUILD_DIR (default build/bench) is the Release build; the service and the
# sample text base are built there when they are missing:
#   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF
#   cmake --build build/bench -j"$(nproc)" --target affinity-serve sample_textbase
# Needs wrk (Debian 12: wrk). The machine should be otherwise idle for
# figures to compare; wrk's own threads share the processors with the server.
set -euo pipefail

threads="1 4 15" connections=64 seconds=10
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
usage() { sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    -t) threads="$2"; shift 2 ;;
    -c) connections="$2"; shift 2 ;;
    -d) seconds="$2"; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) build="$1"; shift ;;
  esac
done
command -v wrk >/dev/null || { echo "serve.sh: wrk is not installed (apt-get install wrk)" >&2; exit 1; }
if [ ! -x "$build/affinity-serve" ] || [ ! -f "$build/textbase/WORDS.TXT" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target affinity-serve sample_textbase >/dev/null
fi

work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
python3 - "$root/samples/record.json" "$work/record.json" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["output_device"] = "P"
open(sys.argv[2], "w").write(json.dumps(record, indent=2) + "\n")
PY
cat > "$work/post.lua" <<'LUA'
local file = io.open(os.getenv("AFFINITY_RECORD"), "rb")
wrk.method = "POST"
wrk.body = file:read("*a")
wrk.headers["Content-Type"] = "application/json"
file:close()
LUA

# A latency of wrk's (850.00us, 1.20ms, 2.00s) in milliseconds.
ms() {
  case "$1" in
    *us) awk -v v="${1%us}" 'BEGIN { printf "%.2f", v / 1000 }' ;;
    *ms) awk -v v="${1%ms}" 'BEGIN { printf "%.2f", v }' ;;
    *s) awk -v v="${1%s}" 'BEGIN { printf "%.2f", v * 1000 }' ;;
    *) echo "$1" ;;
  esac
}

printf '%-7s %-6s %12s %9s %9s\n' threads format "requests/s" "p50 ms" "p99 ms"
for t in $threads; do
  "$build/affinity-serve" --listen 127.0.0.1:0 --textbase "$build/textbase" --threads "$t" \
    --max-in-flight $((connections * 2)) --max-connections $((connections * 4)) 2> "$work/server.log" &
  server=$!
  for _ in $(seq 200); do grep -q '^listening on' "$work/server.log" && break; sleep 0.05; done
  port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/server.log")"
  [ -n "$port" ] || { echo "serve.sh: the server did not start: $(cat "$work/server.log")" >&2; exit 1; }
  for format in html pdf raw; do
    AFFINITY_RECORD="$work/record.json" wrk -t 4 -c "$connections" -d "${seconds}s" --latency -s "$work/post.lua" \
      "http://127.0.0.1:$port/v1/report?format=$format&today=06-15-2026" > "$work/wrk.txt"
    rate="$(awk '/^Requests\/sec:/ { printf "%.0f", $2 }' "$work/wrk.txt")"
    p50="$(awk '$1 == "50%" { print $2 }' "$work/wrk.txt")"
    p99="$(awk '$1 == "99%" { print $2 }' "$work/wrk.txt")"
    if grep -q "Non-2xx" "$work/wrk.txt"; then
      echo "serve.sh: answers other than 200: $(grep Non-2xx "$work/wrk.txt")" >&2
    fi
    printf '%-7s %-6s %12s %9s %9s\n' "$t" "$format" "$rate" "$(ms "$p50")" "$(ms "$p99")"
  done
  rss="$(awk '/^VmRSS:/ { print $2 " kB" }' "/proc/$server/status")"
  kill -TERM "$server"; wait "$server" || true; server=""
  echo "        (server RSS at the end: $rss)"
done

if [ -x "$build/bench/affinity_bench" ]; then
  echo
  echo "in process, one report a thread on the shared folder (BM_ReportsOnThreadsSharedFolder):"
  "$build/bench/affinity_bench" --benchmark_filter='BM_ReportsOnThreadsSharedFolder' 2>/dev/null | grep BM_ || true
fi
