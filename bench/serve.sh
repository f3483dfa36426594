#!/usr/bin/env bash
# The report service under load on the loopback, as Markdown on standard
# output: wrk posts the printed sample record to `affinity-serve` for each
# format (html, pdf, raw) at each number of server threads.
#
#   bench/serve.sh [--quick] [-t "1 4 15"] [-c CONNECTIONS] [-d SECONDS] [-n REQUESTS] [BUILD_DIR]
#
#   --quick         short runs (2 s, 100,000 requests for the memory) to try the script
#   -t THREADS      the server's thread counts (default "1 4 15")
#   -c CONNECTIONS  wrk's connections at the peak rate (default 64)
#   -d SECONDS      each measured run's length (default 10)
#   -n REQUESTS     the requests of the memory run (default 1000000)
#
# For each thread count and format:
# - the peak: wrk on CONNECTIONS connections, each sending its next request
#   when the last is answered; the throughput and wrk's p50 and p99;
# - half the peak rate: wrk has no rate of its own, so each connection waits
#   after each answer (the Lua script's delay(): whole milliseconds, drawn
#   from 0 to twice the mean so that the connections do not send in step),
#   and the connections and mean delay are chosen for half the peak from
#   rate = connections / (delay + latency), the latency first guessed from
#   the peak run, then taken from two short paced runs, and the measured run
#   made with what that gives; the table shows the rate reached;
# - beside them, reports per second in process on one shared text base folder
#   at the same thread count (BM_ReportsOnThreadsSharedFolder), from the same
#   build in the same run.
# Then at 15 threads (the last of -t): the server's resident set (VmRSS)
# once started, after a warm-up, and after REQUESTS more web-page requests;
# and with 500 connections that each send their request a byte a second, a
# health check and a report from a new client once a second (the slow-client
# figures: within 50 and 100 ms).
#
# BUILD_DIR (default build/bench) is the Release build with the benchmarks,
# brought up to date first (on JOBS processors, default all), and configured
# if it is not, as
#   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF
# A build without the benchmarks gives no in-process figures.
# Needs wrk and python3. The machine should be otherwise idle for figures to
# compare (the load is printed at the start and the end); wrk's own threads
# share the processors with the server. About 5 minutes; --quick about 1.
set -euo pipefail

threads="1 4 15" connections=64 seconds=10 requests=1000000 quick=0
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
usage() { sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2; exit 2; }
given_seconds="" given_requests=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    -t) threads="$2"; shift 2 ;;
    -c) connections="$2"; shift 2 ;;
    -d) given_seconds="$2"; shift 2 ;;
    -n) given_requests="$2"; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) build="$1"; shift ;;
  esac
done
if [ $quick = 1 ]; then seconds=2 requests=100000 calibrate=1 min_time=0.1; else calibrate=2 min_time=0.5; fi
seconds="${given_seconds:-$seconds}" requests="${given_requests:-$requests}"
for tool in wrk python3; do
  command -v "$tool" >/dev/null || { echo "serve.sh: $tool is not installed (scripts/bootstrap.sh test)" >&2; exit 2; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF >/dev/null
fi
targets=(affinity-serve sample_textbase)
grep -q '^AFFINITY_BENCH:BOOL=ON' "$build/CMakeCache.txt" && targets+=(affinity_bench)
echo "serve.sh: bringing $build up to date" >&2
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/affinity-serve-bench-XXXXXX")"
server=""
cleanup() {
  if [ -n "$server" ]; then kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
echo "$(date -u '+%Y-%m-%d %H:%M:%S UTC'), uptime:$(uptime)" > "$work/started"
sed 's/"output_device": "S"/"output_device": "P"/' "$root/samples/record.json" > "$work/record.json"
cat > "$work/post.lua" <<'LUA'
-- The printed record as the body of every request. With AFFINITY_DELAY_MS,
-- each connection waits after an answer before its next request: a whole
-- number of milliseconds from 0 to twice it, that long on average, drawn
-- anew each time so that the connections do not send in step.
local file = io.open(os.getenv("AFFINITY_RECORD"), "rb")
wrk.method = "POST"
wrk.body = file:read("*a")
wrk.headers["Content-Type"] = "application/json"
file:close()
local pause = tonumber(os.getenv("AFFINITY_DELAY_MS") or "0")
if pause > 0 then
  -- Each thread of wrk has a script of its own: a seed of its own too.
  math.randomseed(tonumber(tostring({}):match("0x(%x+)") or "1", 16) % 2147483647)
  function delay() return math.random(0, 2 * pause) end
end
LUA

# The server at $1 threads; its ready line and other messages into
# server.log, its access lines (one a request) left out.
start_server() {
  rm -f "$work/server.log"
  "$build/affinity-serve" --listen 127.0.0.1:0 --textbase "$build/textbase" --threads "$1" \
    --max-in-flight $((connections * 4)) --max-connections $((connections * 8)) \
    2> >(grep --line-buffered -v '^access ' > "$work/server.log") &
  server=$!
  port=""
  for _ in $(seq 400); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/server.log" 2>/dev/null || true)"
    [ -n "$port" ] && break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "serve.sh: the server did not start: $(cat "$work/server.log" 2>/dev/null || true)" >&2; exit 1; }
}
stop_server() {
  kill -TERM "$server"; wait "$server" || true; server=""
}
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }

# wrk on $1 connections for $2 seconds with a delay of $3 ms for format $4,
# its summary into the file $5.
load() {
  local wrk_threads=4
  [ "$1" -lt 4 ] && wrk_threads="$1"
  AFFINITY_RECORD="$work/record.json" AFFINITY_DELAY_MS="$3" \
    wrk -t "$wrk_threads" -c "$1" -d "${2}s" --latency -s "$work/post.lua" \
    "http://127.0.0.1:$port/v1/report?format=$4&today=06-15-2026" > "$5"
  if grep -q "Non-2xx" "$5"; then echo "serve.sh: answers other than 200 ($4): $(grep Non-2xx "$5")" >&2; fi
}

# The connections and mean delay for a rate of $1 a second when a request
# takes $2 ms to be answered: of the pairs within 2 % of the rate, the one
# with the connections nearest the peak's (more only where a delay of a
# whole millisecond on those is too long for the rate; at most 4 times as
# many); else the nearest rate.
pace() {
  python3 - "$1" "$2" "$connections" <<'PY'
import sys
target, latency, peak = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
def rank(pair):
    connections, delay = pair
    off = abs(connections * 1000 / (delay + latency) - target) / target
    return (0, abs(connections - peak), off) if off <= 0.02 else (1, 0, off)
print(*min(((c, d) for c in range(1, 4 * peak + 1) for d in range(1, 1001)), key=rank))
PY
}
# Requests a second, the mean latency in ms, the p50 and the p99 of a wrk summary.
summary() {
  python3 - "$1" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def ms(v):
    number, unit = re.match(r"([\d.]+)(us|ms|s)", v).groups()
    return float(number) * {"us": 1e-3, "ms": 1, "s": 1e3}[unit]
rate = float(re.search(r"Requests/sec:\s*([\d.]+)", text).group(1))
mean = ms(re.search(r"Latency\s+(\S+)", text).group(1))
p50 = ms(re.search(r"^\s*50%\s+(\S+)", text, re.M).group(1))
p99 = ms(re.search(r"^\s*99%\s+(\S+)", text, re.M).group(1))
print(f"{rate:.0f} {mean:.3f} {p50:.3f} {p99:.3f}")
PY
}

: > "$work/peak.txt"
: > "$work/paced.txt"
: > "$work/rss.txt"
for t in $threads; do
  start_server "$t"
  for format in html pdf raw; do
    load "$connections" "$seconds" 0 "$format" "$work/wrk.txt"
    read -r rate mean p50 p99 < <(summary "$work/wrk.txt")
    echo "$t $format $rate $p50 $p99" >> "$work/peak.txt"
    # Half the peak: a first guess from the peak's latency, then two short
    # paced runs to learn the latency at that rate.
    target=$((rate / 2))
    read -r c d < <(pace "$target" "$(awk -v p="$p50" 'BEGIN { print p / 4 }')")
    for _ in 1 2; do
      load "$c" "$calibrate" "$d" "$format" "$work/wrk.txt"
      read -r got _ _ _ < <(summary "$work/wrk.txt")
      latency="$(awk -v c="$c" -v d="$d" -v r="$got" 'BEGIN { l = 1000 * c / r - d; print (l > 0 ? l : 0.01) }')"
      read -r c d < <(pace "$target" "$latency")
    done
    load "$c" "$seconds" "$d" "$format" "$work/wrk.txt"
    read -r got mean p50 p99 < <(summary "$work/wrk.txt")
    echo "$t $format $rate $c $d $got $p50 $p99" >> "$work/paced.txt"
  done
  echo "$t $(rss)" >> "$work/rss.txt"
  stop_server
done

# Memory over many requests: the web page at the last thread count.
last="${threads##* }"
start_server "$last"
rss_start="$(rss)"
load "$connections" 2 0 html "$work/wrk.txt"
rss_warm="$(rss)"
read -r rate _ _ _ < <(summary "$work/wrk.txt")
duration=$(( (requests + rate - 1) / rate + 1 ))
: > "$work/memory.txt"
load "$connections" "$duration" 0 html "$work/wrk.txt"
read -r rate mean p50 p99 < <(summary "$work/wrk.txt")
made="$(awk '/requests in/ { print $1 }' "$work/wrk.txt")"
echo "$last $rss_start $rss_warm $(rss) $made $duration $rate $p99" > "$work/memory.txt"

# Slow clients: 500 connections that each send their request one byte a
# second, and meanwhile, once a second, a new client's health check and web
# page report, each timed from its connect to the answer's last byte.
python3 - "$port" 500 "$work/record.json" > "$work/slow.txt" <<'PY'
import http.client, socket, sys, time
port, count, record = int(sys.argv[1]), int(sys.argv[2]), open(sys.argv[3], "rb").read()
slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
request = b"POST /v1/report?format=html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
def timed(method, path, body=None):
    start = time.perf_counter()
    client = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    client.request(method, path, body=body, headers={"Content-Type": "application/json"} if body else {})
    answer = client.getresponse()
    answer.read()
    client.close()
    return (time.perf_counter() - start) * 1000, answer.status
# Second 0: while the server is still taking the 500 in; then with all open.
for second in range(6):
    for connection in slow:
        connection.send(request[second:second + 1])
    health, health_status = timed("GET", "/healthz")
    report, report_status = timed("POST", "/v1/report?format=html&today=06-15-2026", record)
    print(f"{health:.2f} {health_status} {report:.2f} {report_status}")
    time.sleep(1)
open_still = 0
for connection in slow:
    connection.setblocking(False)
    try:
        open_still += connection.recv(1) != b""
    except BlockingIOError:
        open_still += 1
print(f"open {open_still}")
PY
stop_server

# In process, at the same thread counts, on one shared folder.
echo "$(cut -d' ' -f1-3 /proc/loadavg)" > "$work/load.txt"
echo '{"benchmarks": []}' > "$work/bench.json"
if [ -x "$build/bench/affinity_bench" ]; then
  "$build/bench/affinity_bench" --benchmark_filter='^BM_ReportsOnThreadsSharedFolder/' --benchmark_min_time=$min_time \
    --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>&1
fi
echo "$(cut -d' ' -f1-3 /proc/loadavg)" >> "$work/load.txt"
echo "$(date -u '+%Y-%m-%d %H:%M:%S UTC'), uptime:$(uptime)" > "$work/ended"

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")"
python3 - "$work" "$quick" "$connections" "$seconds" "$requests" "${build_type:-default}" <<'PY'
import json, os, sys
work, quick, connections, seconds, requests, build_type = sys.argv[1], sys.argv[2] == "1", *sys.argv[3:]
read = lambda name: open(os.path.join(work, name)).read()
rows = lambda name: [line.split() for line in read(name).splitlines() if line.strip()]
bench = json.loads(read("bench.json"))
in_process = {b["threads"]: b["items_per_second"] for b in bench["benchmarks"]
              if b["run_name"].startswith("BM_ReportsOnThreadsSharedFolder/")}
peak = {(int(t), f): (float(r), float(p50), float(p99)) for t, f, r, p50, p99 in rows("peak.txt")}
paced = {(int(t), f): tuple(map(float, rest)) for t, f, *rest in rows("paced.txt")}
thread_counts = sorted({t for t, _ in peak})
formats = ["html", "pdf", "raw"]
loads = [line.split() for line in read("load.txt").splitlines()]

def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "?"
print("## The report service\n")
print(f"`bench/serve.sh{' --quick' if quick else ''}`, {build_type} build, {os.cpu_count()} cores ({cpu_model()}); "
      f"wrk on the loopback, 4 threads, {connections} connections, {seconds} s a run.\n")
print(f"- started {read('started').strip()}")
print(f"- ended {read('ended').strip()}\n")

print("The peak: each connection sends its next request when the last is answered; beside it, reports a second "
      "in process on one shared folder at the same threads (`BM_ReportsOnThreadsSharedFolder`, the raw printout "
      f"to a sink; load average {loads[0][0]} before it, {loads[-1][0]} after):\n")
print("| server threads | " + " | ".join(f"{f} requests/s | {f} p50 / p99" for f in formats)
      + " | in process reports/s | html / in process |")
print("|---:|" + "---:|---:|" * len(formats) + "---:|---:|")
for t in thread_counts:
    cells = []
    for f in formats:
        rate, p50, p99 = peak[(t, f)]
        cells += [f"{rate:,.0f}", f"{p50:.2f} / {p99:.2f} ms"]
    inside = in_process.get(t)
    html_share = "" if inside is None else f"{peak[(t, 'html')][0] / inside:.2f}"
    print(f"| {t} | " + " | ".join(cells) + f" | {'' if inside is None else f'{inside:,.0f}'} | {html_share} |")

print("\nHalf the peak rate: each connection waits after each answer (the Lua script's delay(), from 0 to twice "
      "the mean delay, in whole milliseconds); the connections and the mean delay chosen from two short paced runs' "
      "latency:\n")
print("| server threads | format | peak requests/s | connections × mean delay | requests/s reached | of the peak | p50 | p99 |")
print("|---:|---|---:|---:|---:|---:|---:|---:|")
for t in thread_counts:
    for f in formats:
        rate, c, d, got, p50, p99 = paced[(t, f)]
        print(f"| {t} | {f} | {rate:,.0f} | {c:.0f} × {d:.0f} ms | {got:,.0f} | {got / rate:.2f} | {p50:.2f} ms | "
              f"{p99:.2f} ms |")

print("\nThe server's resident set (VmRSS):\n")
print("| server threads | after its peak and half-rate runs |")
print("|---:|---:|")
for t, kib in rows("rss.txt"):
    print(f"| {t} | {int(kib) / 1024:.1f} MiB |")
t, start, warm, end, made, duration, rate, p99 = rows("memory.txt")[0]
print(f"\nMemory over many requests: web pages at {t} threads for {duration} s, {made} requests "
      f"({float(rate):,.0f} a second, p99 {float(p99):.2f} ms):\n")
print("| started | after a 2 s warm-up | after the requests | growth after the warm-up |")
print("|---:|---:|---:|---:|")
mib = lambda kib: f"{int(kib) / 1024:.1f} MiB"
print(f"| {mib(start)} | {mib(warm)} | {mib(end)} | {(int(end) - int(warm)) / 1024:+.1f} MiB |")

slow = rows("slow.txt")
opening, *checks = [line for line in slow if line[0] != "open"]
print(f"\nSlow clients: 500 connections each sending its request one byte a second; meanwhile, once a second, a "
      f"health check and a web page report from a new client, each from its connect to the answer's last byte; "
      f"second 0 is while the server is still taking the 500 in, the aims are of the seconds after "
      f"({slow[-1][1]} of the 500 still open at the end):\n")
print("| second | `GET /healthz` | web page report |")
print("|---:|---:|---:|")
for second, (health, health_status, report, report_status) in enumerate([opening] + checks):
    print(f"| {second} | {float(health):.2f} ms ({health_status}) | {float(report):.2f} ms ({report_status}) |")

print("\nThe aims:\n")
print("| aim | measured | met |")
print("|---|---:|---|")
top = thread_counts[-1]
if top in in_process:
    share = peak[(top, "html")][0] / in_process[top]
    print(f"| web pages at {top} threads at least half the in-process reports/s | {share:.2f} | "
          f"{'yes' if share >= 0.5 else '**no**'} |")
worst = max(paced.items(), key=lambda item: item[1][5])
print(f"| p99 under 5 ms at half the peak rate (the worst: {worst[0][1]} at {worst[0][0]} "
      f"thread{'s' if worst[0][0] != 1 else ''}) | "
      f"{worst[1][5]:.2f} ms | {'yes' if worst[1][5] < 5 else '**no**'} |")
slowest_health = max(float(line[0]) for line in checks)
slowest_report = max(float(line[2]) for line in checks)
answered = all(line[1] == "200" and line[3] == "200" for line in checks)
print(f"| with 500 slow connections, a health check within 50 ms (the slowest) | {slowest_health:.2f} ms | "
      f"{'yes' if answered and slowest_health < 50 else '**no**'} |")
print(f"| with 500 slow connections, a report within 100 ms (the slowest) | {slowest_report:.2f} ms | "
      f"{'yes' if answered and slowest_report < 100 else '**no**'} |")
growth = (int(end) - int(warm)) / 1024
print(f"| resident set flat over {int(made):,} requests after the warm-up | {growth:+.1f} MiB | "
      f"{'yes' if abs(growth) < 1 else '**no**'} |")
PY
