#!/usr/bin/env bash
# Every whole-process figure of docs/performance.md from one run, side by
# side, as Markdown on standard output:
#
#   bench/measure.sh [--quick] [BUILD_DIR]
#
# BUILD_DIR (default build/bench) is the Release build with the benchmarks:
#   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF
#   cmake --build build/bench -j"$(nproc)"
# Needs hyperfine, GNU time, python3 and strace (scripts/bootstrap.sh test).
# About 2 minutes; --quick takes fewer runs (about 30 seconds) for a first look.
#
# The processes (hyperfine -N, no shell): `cat` of the record and the text
# base files, affinity_floor (the report's I/O alone), `affinity report` of
# the printed sample to a raw printer file, to PDF and to a web page; the
# start-ups (--help, --version, an error exit); the peak memory of the three
# report runs; the in-process benchmarks (CPU time, median of repetitions);
# the system calls of the report and of the floor; the instructions of the
# runs (callgrind, when valgrind is there); and the ratios of the aims.
set -euo pipefail

quick=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
affinity="$build/affinity"
floor="$build/bench/affinity_floor"
bench="$build/bench/affinity_bench"
textbase="$build/textbase"
for f in "$affinity" "$floor" "$bench" "$textbase/WORDS.TXT"; do
  if [ ! -e "$f" ]; then
    echo "measure.sh: $f is missing: build the benchmarks first (see the head of this script)" >&2
    exit 2
  fi
done
for tool in hyperfine /usr/bin/time python3 strace; do
  if ! command -v "$tool" >/dev/null; then
    echo "measure.sh: $tool is missing: scripts/bootstrap.sh test installs it" >&2
    exit 2
  fi
done

if [ $quick = 1 ]; then
  warmup=5 runs=40 start_runs=20 reps=3 min_time=0.1
else
  warmup=20 runs=300 start_runs=100 reps=5 min_time=0.5
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/affinity-measure-XXXXXX")"
trap 'rm -rf "$work"' EXIT
sed 's/"output_device": "S"/"output_device": "P"/' "$root/samples/record.json" > "$work/record.json"
if cmp -s "$work/record.json" "$root/samples/record.json"; then
  echo "measure.sh: samples/record.json has no \"output_device\": \"S\" to print it" >&2
  exit 1
fi
inputs=("$work/record.json" "$textbase"/*)
report="$affinity report $work/record.json --textbase $textbase --keys '' --today 06-15-2026 --out $work/out.json"

echo "started $(date -u '+%Y-%m-%d %H:%M:%S UTC'); uptime:$(uptime)" > "$work/started"

# Every command once first: a run that fails stops here, not in hyperfine.
for printer in out.prn out.pdf out.html; do
  eval "$report --printer $work/$printer" 2>/dev/null || { echo "measure.sh: affinity report --printer $printer failed" >&2; exit 1; }
done
"$floor" "$work/record.json" "$textbase" "$work/floor.prn" "$work/floor.json" 2>/dev/null
cmp -s "$work/out.prn" "$work/floor.prn" ||
  echo "measure.sh: warning: the floor's printout is not the report's (rebuild affinity_floor)" >&2

hyperfine -N -w $warmup -r $runs --style none --export-json "$work/processes.json" \
  -n cat "cat ${inputs[*]}" \
  -n floor "$floor $work/record.json $textbase $work/floor.prn $work/floor.json" \
  -n raw "$report --printer $work/out.prn" \
  -n pdf "$report --printer $work/out.pdf" \
  -n html "$report --printer $work/out.html" >/dev/null 2>&1

hyperfine -N -i -w $warmup -r $start_runs --style none --export-json "$work/starts.json" \
  -n true "/bin/true" \
  -n help "$affinity report --help" \
  -n version "$affinity --version" \
  -n error "$affinity profile $work/missing.json" >/dev/null 2>&1

# Peak memory and page faults: the largest resident set of five runs of
# each, with the page faults of that run.
for printer in out.prn out.pdf out.html; do
  for i in 1 2 3 4 5; do
    eval "/usr/bin/time -f '%M %R' -a -o $work/peak.$printer $report --printer $work/$printer" 2>/dev/null
  done
done
for i in 1 2 3 4 5; do
  /usr/bin/time -f '%M %R' -a -o "$work/peak.floor" "$floor" "$work/record.json" "$textbase" "$work/floor.prn" \
    "$work/floor.json" 2>/dev/null
done
for i in 1 2 3 4 5; do
  /usr/bin/time -f '%M %R' -a -o "$work/peak.help" "$affinity" report --help >/dev/null 2>&1
done

# Instructions, which the machine's load does not change (valgrind's
# callgrind, the median of three runs; left out without valgrind).
if command -v valgrind >/dev/null; then
  instructions() {
    local name="$1"; shift
    for i in 1 2 3; do
      eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null $*" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p' >> "$work/ir.$name"
    done
  }
  instructions raw "$report --printer $work/out.prn"
  instructions pdf "$report --printer $work/out.pdf"
  instructions html "$report --printer $work/out.html"
  instructions help "$affinity report --help"
  instructions floor "$floor $work/record.json $textbase $work/floor.prn $work/floor.json"
fi

"$bench" --benchmark_filter='^BM_PrintedReport$|^BM_ReadInputsWriteOutput$|^BM_ReportsOnThreads' \
  --benchmark_repetitions=$reps --benchmark_report_aggregates_only=true --benchmark_min_time=$min_time \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>&1

# The same reports in 15 processes of one thread each at once: what the
# machine gives runs that share no process, to set the threads' figure against.
for i in $(seq 15); do
  "$bench" --benchmark_filter='^BM_ReportsOnThreads/real_time/threads:1$' --benchmark_min_time=$min_time \
    --benchmark_out="$work/process$i.json" --benchmark_out_format=json >/dev/null 2>&1 &
done
wait

# The system calls of one run each, by name.
strace -f -o "$work/report.strace" "$affinity" report "$work/record.json" --textbase "$textbase" --keys '' \
  --today 06-15-2026 --out "$work/out.json" --printer "$work/out.prn" 2>/dev/null
strace -f -o "$work/floor.strace" "$floor" "$work/record.json" "$textbase" "$work/floor.prn" "$work/floor.json" 2>/dev/null

echo "ended $(date -u '+%Y-%m-%d %H:%M:%S UTC'); uptime:$(uptime)" > "$work/ended"

python3 - "$work" "$quick" "$warmup" "$runs" "$start_runs" "$reps" <<'EOF'
import collections, json, os, re, sys

work, quick, warmup, runs, start_runs, reps = sys.argv[1], sys.argv[2] == "1", *sys.argv[3:]
def read(name):
    with open(os.path.join(work, name)) as f:
        return f.read()

def hyperfine(name):
    return {r["command"]: r for r in json.loads(read(name))["results"]}
procs, starts = hyperfine("processes.json"), hyperfine("starts.json")
ms = lambda s: f"{s * 1000:.2f} ms"
cpu = lambda r: r["user"] + r["system"]

def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "?"

print("## Whole-process figures\n")
print(f"`bench/measure.sh{' --quick' if quick else ''}`, Release build, {os.cpu_count()} cores ({cpu_model()}).\n")
print(f"- {read('started').strip()}")
print(f"- {read('ended').strip()}\n")

print(f"The printed sample record (`output_device` \"P\"), `hyperfine -N -w {warmup} -r {runs}`, side by side:\n")
print("| run | mean | min | user + system CPU | mean against the raw run |")
print("|---|---:|---:|---:|---:|")
what = {
    "cat": "`cat` of the record and the text base files",
    "floor": "`affinity_floor`: the same reads, the printout written, the record replaced durably",
    "raw": "`affinity report … --printer out.prn` (raw)",
    "pdf": "`affinity report … --printer out.pdf` (PDF)",
    "html": "`affinity report … --printer out.html` (web page)",
}
raw = procs["raw"]
for name, label in what.items():
    r = procs[name]
    print(f"| {label} | {ms(r['mean'])} | {ms(r['min'])} | {ms(cpu(r))} | {r['mean'] / raw['mean']:.2f} |")

print(f"\nStart-ups, `hyperfine -N -i -w {warmup} -r {start_runs}`:\n")
print("| run | mean | min | user + system CPU |")
print("|---|---:|---:|---:|")
for name, label in [("true", "`/bin/true` (the machine's floor)"), ("help", "`affinity report --help`"),
                    ("version", "`affinity --version`"), ("error", "`affinity profile missing.json` (an error exit, status 2)")]:
    r = starts[name]
    print(f"| {label} | {ms(r['mean'])} | {ms(r['min'])} | {ms(cpu(r))} |")

peaks, faults = {}, {}
for name, printer in [("raw", "out.prn"), ("pdf", "out.pdf"), ("html", "out.html"), ("help", "help"), ("floor", "floor")]:
    peak, fault = max(tuple(map(int, line.split())) for line in read(f"peak.{printer}").splitlines() if line.strip())
    peaks[name], faults[name] = peak, fault
print("\nPeak memory (`/usr/bin/time -f '%M %R'`, the largest resident set of five runs, and that run's page faults):\n")
print("| run | peak resident set | page faults |")
print("|---|---:|---:|")
for name in peaks:
    print(f"| {name} | {peaks[name] / 1024:.1f} MiB | {faults[name]} |")
ir = {}
for name in ["raw", "pdf", "html", "help", "floor"]:
    path = os.path.join(work, f"ir.{name}")
    if os.path.exists(path):
        counts = sorted(int(line) for line in read(f"ir.{name}").split())
        if counts:
            ir[name] = counts[len(counts) // 2]
if ir:
    print("\nInstructions (`valgrind --tool=callgrind`, the median of three runs), with the page faults and peak above:\n")
    print("| run | instructions | page faults | peak resident set |")
    print("|---|---:|---:|---:|")
    for name in ir:
        print(f"| {name} | {ir[name]:,} | {faults[name]} | {peaks[name] / 1024:.1f} MiB |")
peaks.pop("floor")  # the aim is the report's
peaks.pop("help")

bench = json.loads(read("bench.json"))
medians = {b["run_name"]: b for b in bench["benchmarks"] if b.get("aggregate_name") == "median"}
us = lambda b: b["cpu_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[b["time_unit"]]
print(f"\nIn process (`affinity_bench`, {reps} repetitions, the median CPU time; "
      f"Debian's libbenchmark says it was built as {bench['context'].get('library_build_type', '?')}: its own code):\n")
print("| benchmark | CPU |")
print("|---|---:|")
printed, floor_io = medians["BM_PrintedReport"], medians["BM_ReadInputsWriteOutput"]
print(f"| `BM_PrintedReport` | {us(printed):.1f} µs |")
print(f"| `BM_ReadInputsWriteOutput` | {us(floor_io):.1f} µs |")

def on_threads(benchmark):
    return sorted((b for name, b in medians.items() if name.startswith(benchmark + "/")), key=lambda b: b["threads"])
threads, shared = on_threads("BM_ReportsOnThreads"), on_threads("BM_ReportsOnThreadsSharedFolder")
print("\nReports on threads, each reading the text base folder (`BM_ReportsOnThreads`) or all on one "
      "folder loaded for all (`BM_ReportsOnThreadsSharedFolder`); each against its own 1 thread:\n")
print("| text base | threads | reports/s | against 1 thread | CPU per report |")
print("|---|---:|---:|---:|---:|")
one = threads[0]["items_per_second"] if threads else 1
shared_one = shared[0]["items_per_second"] if shared else 1
for label, rows, base in [("read by each", threads, one), ("shared", shared, shared_one)]:
    for b in rows:
        print(f"| {label} | {b['threads']} | {b['items_per_second']:,.0f} | {b['items_per_second'] / base:.1f}x | "
              f"{us(b):.0f} µs |")

processes = [json.loads(read(f"process{i}.json"))["benchmarks"][0] for i in range(1, 16)]
process_rate = sum(b["items_per_second"] for b in processes)
process_cpu = sum(us(b) for b in processes) / len(processes)
print(f"| read by each | 15 processes of 1 thread at once | {process_rate:,.0f} | {process_rate / one:.1f}x | "
      f"{process_cpu:.0f} µs |")

def calls(name):
    counts = collections.Counter()
    for line in read(name).splitlines():
        m = re.match(r"(?:\d+ +)?([a-z0-9_]+)\(", line)
        if m:
            counts[m.group(1)] += 1
    return counts
report_calls, floor_calls = calls("report.strace"), calls("floor.strace")
print("\nSystem calls of one raw run (`strace -f`), by name:\n")
print("| call | report | floor |")
print("|---|---:|---:|")
for call in sorted(set(report_calls) | set(floor_calls), key=lambda c: (-report_calls[c], c)):
    print(f"| `{call}` | {report_calls[call]} | {floor_calls[call]} |")
print(f"| all | {sum(report_calls.values())} | {sum(floor_calls.values())} |")

print("\nThe aims, from the figures above (met: by the mean, else by the minimum or the CPU time, else not):\n")
print("| ratio | of the means (medians in process) | of the minimums | of the CPU times | aim | met |")
print("|---|---:|---:|---:|---:|---|")
def aim(label, mean, low=None, by_cpu=None, target=None, higher=False):
    ok = lambda v: v is not None and (v >= target if higher else v <= target)
    met = ("—" if target is None else "yes" if ok(mean) else "by the minimum" if ok(low)
           else "by the CPU time" if ok(by_cpu) else "**no**")
    shown = "" if target is None else f"{'at least' if higher else 'within'} {target}"
    figure = lambda v: "" if v is None else f"{v:.2f}"
    print(f"| {label} | {figure(mean)} | {figure(low)} | {figure(by_cpu)} | {shown} | {met} |")
p = lambda name: procs[name]
def against(name, base, target):
    return dict(mean=p(name)["mean"] / p(base)["mean"], low=p(name)["min"] / p(base)["min"],
                by_cpu=cpu(p(name)) / cpu(p(base)), target=target)
aim("whole process / `cat` (raw run)", **against("raw", "cat", 1.3))
aim("whole process / floor (raw run)", **against("raw", "floor", None))
aim("in process / pure I/O (CPU, medians)", us(printed) / us(floor_io), target=2)
aim("PDF / raw", **against("pdf", "raw", 2))
aim("HTML / raw", **against("html", "raw", 2))
if len(threads) > 1:
    aim(f"reports/s, {threads[-1]['threads']} threads / 1 (medians)", threads[-1]["items_per_second"] / one, target=12,
        higher=True)
    aim("reports/s, 15 processes at once / 1 thread (no process shared)", process_rate / one)
if len(shared) > 1:
    aim(f"reports/s, shared folder, {shared[-1]['threads']} threads / 1 (medians)",
        shared[-1]["items_per_second"] / shared_one, target=12, higher=True)
worst = max(peaks.values()) / 1024
print(f"| peak memory, the largest of raw, PDF, HTML | {worst:.1f} MiB | | | below 8 MiB | {'yes' if worst < 8 else '**no**'} |")
EOF
