#!/usr/bin/env bash
# The program before and after, side by side in one run: every whole-process
# figure and aim of docs/performance.md, as Markdown on standard output.
#
#   bench/measure.sh [--quick] [--rounds N] [--before REV|DIR] [BUILD_DIR]
#
# BUILD_DIR (default build/bench) is the Release build of this tree with the
# benchmarks ("after"). "Before" is the program of the revision REV (default
# 369368b, the program as it stood before the start-up and PDF work), built
# Release with its benchmarks into build/before-REV from `git archive REV`,
# or an existing such build folder DIR. BUILD_DIR is brought up to date
# first, and configured if it is not (on JOBS processors, default all), as
#   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF
#   cmake --build build/bench -j"$(nproc)" --target affinity_bench
# and the build of REV is made once.
# Needs python3, strace and valgrind (scripts/bootstrap.sh test).
#
# What it runs, on the printed sample record (output_device "P"):
# - whole processes of both programs, interleaved in rounds (affinity_rounds,
#   bench/rounds: each round runs every command once, so that the machine's
#   load falls on all alike): affinity_floor (the report's reads and durable writes alone),
#   the report to a raw printer file, to PDF, to a web page, to PDF with a
#   text base that makes the report 24 sheets long (bench/long_textbase.py),
#   to a booklet (after only, where the program before has none), `report
#   --help`, `--version` and an error exit; wall time, CPU time, peak
#   resident set and page faults of each run;
# - the instructions of each (valgrind --tool=callgrind, with the program a
#   run hands over to);
# - in process (affinity_bench, before and after in turn): a report, its
#   I/O alone, and reports on 1 to 15 threads on one shared text base
#   folder, with the load average seen around each;
# - the system calls of a raw run (strace);
# and the aims from those figures. --rounds sets the rounds of whole
# processes (default 500). About 3 minutes once built; --quick (few rounds,
# for trying the script) under one.
set -euo pipefail

quick=0 before=369368b rounds=""
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
usage() { sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --before) before="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) build="$1"; shift ;;
  esac
done
for tool in python3 strace valgrind; do
  if ! command -v "$tool" >/dev/null; then
    echo "measure.sh: $tool is missing: scripts/bootstrap.sh test installs it" >&2
    exit 2
  fi
done

# A Release build of SOURCE with the benchmarks into INTO: configured when
# INTO has none, brought up to date when "always" follows, else built only
# when INTO lacks one of the program, the benchmarks and the sample text base.
release_build() {
  local source="$1" into="$2" when="${3:-}" need
  if [ ! -f "$into/CMakeCache.txt" ]; then
    cmake -S "$source" -B "$into" -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF >/dev/null
  fi
  for need in affinity bench/affinity_bench textbase/WORDS.TXT; do
    [ -e "$into/$need" ] || when=always
  done
  if [ "$when" = always ]; then
    echo "measure.sh: bringing $into up to date" >&2
    cmake --build "$into" -j"${JOBS:-$(nproc)}" --target affinity_bench >/dev/null
  fi
}
release_build "$root" "$build" always
if [ -d "$before" ]; then
  before_build="$(cd "$before" && pwd)" before_name="$before_build"
else
  before_name="$(git -C "$root" rev-parse --short "$before^{commit}")"
  before_build="$root/build/before-$before_name"
  if [ ! -d "$before_build-source" ]; then
    mkdir -p "$before_build-source"
    git -C "$root" archive "$before_name" | tar -x -C "$before_build-source"
  fi
  release_build "$before_build-source" "$before_build"
fi
for f in "$before_build/affinity" "$before_build/bench/affinity_bench" "$before_build/textbase/WORDS.TXT" \
         "$build/bench/affinity_floor" "$build/bench/affinity_rounds"; do
  [ -e "$f" ] || { echo "measure.sh: $f is missing" >&2; exit 2; }
done
after_name="$(git -C "$root" describe --always --dirty 2>/dev/null || echo "this tree")"

if [ $quick = 1 ]; then
  rounds="${rounds:-30}" warmup=3 callgrind_runs=1 reps=1 min_time=0.05
else
  rounds="${rounds:-500}" warmup=20 callgrind_runs=3 reps=5 min_time=0.5
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/affinity-measure-XXXXXX")"
trap 'rm -rf "$work"' EXIT
sed 's/"output_device": "S"/"output_device": "P"/' "$root/samples/record.json" > "$work/record.json"
if cmp -s "$work/record.json" "$root/samples/record.json"; then
  echo "measure.sh: samples/record.json has no \"output_device\": \"S\" to print it" >&2
  exit 1
fi
echo "$(date -u '+%Y-%m-%d %H:%M:%S UTC'), uptime:$(uptime)" > "$work/started"

read -r long_times long_sheets < <(python3 "$root/bench/long_textbase.py" "$build/affinity" "$work/record.json" \
  "$root/samples/textbase" "$work/long" 24)
echo "$long_times $long_sheets" > "$work/long.txt"

# The commands of both programs, each run once first (a run that fails stops
# here); then the outputs of before and after compared.
python3 - "$work" "$before_build" "$build" <<'EOF'
import filecmp, json, os, subprocess, sys
work, before, after = sys.argv[1:]
record = os.path.join(work, "record.json")
commands = [{"name": "floor", "argv": [os.path.join(after, "bench/affinity_floor"), record,
                                       os.path.join(after, "textbase"), f"{work}/floor.prn", f"{work}/floor.json"]}]
for side, build in [("before", before), ("after", after)]:
    program, textbase = os.path.join(build, "affinity"), os.path.join(build, "textbase")
    def report(name, printer, base=textbase, more=()):
        return {"name": f"{side} {name}", "argv": [program, "report", record, "--textbase", base, "--keys", "",
                "--today", "06-15-2026", "--printer", f"{work}/{side}.{printer}", "--out", f"{work}/{side}.{name}.json",
                *more]}
    # A run marked "newer" is of what the program before may not have yet:
    # left out of the side whose program refuses it.
    commands += [report("raw", "prn"), report("pdf", "pdf"), report("html", "html"),
                 report("pdf24", "24.pdf", os.path.join(work, "long/textbase")),
                 dict(report("book", "book.pdf", more=("--printer-format", "book")), newer=True),
                 {"name": f"{side} help", "argv": [program, "report", "--help"]},
                 {"name": f"{side} version", "argv": [program, "--version"]},
                 {"name": f"{side} error", "argv": [program, "profile", f"{work}/missing.json"]}]
kept = []
for command in commands:
    status = subprocess.run(command["argv"], stdin=subprocess.DEVNULL, capture_output=True).returncode
    if status != 0 and command.pop("newer", False) and command["name"].startswith("before "):
        continue
    if (status != 0) != command["name"].endswith(" error"):
        sys.exit(f"measure.sh: {' '.join(command['argv'])} exited {status}")
    command.pop("newer", None)
    command["status"] = status
    kept.append(command)
commands = kept
with open(os.path.join(work, "commands.json"), "w") as f:
    json.dump(commands, f)
with open(os.path.join(work, "commands.tsv"), "w") as f:
    for command in commands:
        if any("\t" in arg or "\n" in arg for arg in command["argv"]):
            sys.exit(f"measure.sh: a tab or a line feed in {command['argv']}")
        f.write("".join(field + "\t" for field in [command["name"], str(command["status"])] + command["argv"]) + "\n")
same = {what: filecmp.cmp(f"{work}/before.{name}", f"{work}/after.{name}", shallow=False)
        for what, name in [("raw printout", "prn"), ("record handed back", "raw.json"), ("PDF", "pdf"),
                           ("web page", "html"), ("24-sheet PDF", "24.pdf")]}
same["floor's printout and the raw one"] = filecmp.cmp(f"{work}/floor.prn", f"{work}/after.prn", shallow=False)
with open(os.path.join(work, "same.json"), "w") as f:
    json.dump(same, f)
EOF

"$build/bench/affinity_rounds" $rounds $warmup "$work/commands.tsv" "$work/rounds.tsv"

# Instructions, which the load does not change: callgrind, the median of
# $callgrind_runs runs of each command (the 24-sheet PDF left out).
python3 - "$work" "$callgrind_runs" <<'EOF'
import json, os, re, statistics, subprocess, sys
work, runs = sys.argv[1], int(sys.argv[2])
counts = {}
for command in json.load(open(os.path.join(work, "commands.json"))):
    if command["name"].endswith("pdf24"):
        continue
    seen = []
    for _ in range(runs):
        said = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--trace-children=yes"]
                              + command["argv"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True).stderr
        processes = [int(n) for n in re.findall(r"Collected : (\d+)", said)]
        if processes:
            seen.append(sum(processes))
    if seen:
        counts[command["name"]] = statistics.median_low(seen)
json.dump(counts, open(os.path.join(work, "instructions.json"), "w"))
EOF

# In process, before and after in turn, with the load average around each.
for i in $(seq $reps); do
  for side in before after; do
    dir="$build"; [ $side = before ] && dir="$before_build"
    echo "$side $(cut -d' ' -f1-3 /proc/loadavg)" >> "$work/load.txt"
    "$dir/bench/affinity_bench" \
      --benchmark_filter='^BM_PrintedReport$|^BM_ReadInputsWriteOutput$|^BM_ReportsOnThreadsSharedFolder/' \
      --benchmark_min_time=$min_time --benchmark_out="$work/bench.$side.$i.json" --benchmark_out_format=json \
      >/dev/null 2>&1
    echo "$side $(cut -d' ' -f1-3 /proc/loadavg)" >> "$work/load.txt"
  done
done

# The system calls of one raw run each.
python3 - "$work" <<'EOF'
import json, os, subprocess, sys
work = sys.argv[1]
for command in json.load(open(os.path.join(work, "commands.json"))):
    if command["name"] in ("floor", "before raw", "after raw"):
        subprocess.run(["strace", "-f", "-o", os.path.join(work, command["name"].replace(" ", "-") + ".strace")]
                       + command["argv"], stdin=subprocess.DEVNULL, capture_output=True)
EOF

echo "$(date -u '+%Y-%m-%d %H:%M:%S UTC'), uptime:$(uptime)" > "$work/ended"

python3 - "$work" "$quick" "$before_name" "$after_name" "$rounds" "$warmup" "$reps" "$callgrind_runs" <<'EOF'
import collections, glob, json, os, re, statistics, sys

work, quick, before_name, after_name, rounds, warmup, reps, callgrind_runs = \
    sys.argv[1], sys.argv[2] == "1", *sys.argv[3:]
read = lambda name: open(os.path.join(work, name)).read()
runs = collections.defaultdict(lambda: collections.defaultdict(list))
for line in read("rounds.tsv").splitlines():
    name, wall_ns, cpu_ns, peak_kib, minor_faults = line.split("\t")
    runs[name]["wall"].append(int(wall_ns) / 1e9)
    runs[name]["cpu"].append(int(cpu_ns) / 1e9)
    runs[name]["peak_kib"].append(int(peak_kib))
    runs[name]["minor_faults"].append(int(minor_faults))
median = statistics.median
wall = lambda name: median(runs[name]["wall"])
cpu = lambda name: median(runs[name]["cpu"])
ms = lambda seconds: f"{seconds * 1000:.2f} ms"
mib = lambda kib: f"{kib / 1024:.1f} MiB"
long_times, long_sheets = read("long.txt").split()

def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "?"

print("## Before and after, one interleaved run\n")
print(f"`bench/measure.sh{' --quick' if quick else ''}`: before is {before_name}, after {after_name}; Release builds, "
      f"{os.cpu_count()} cores ({cpu_model()}).\n")
print(f"- started {read('started').strip()}")
print(f"- ended {read('ended').strip()}\n")

same = json.loads(read("same.json"))
print("Outputs, before against after: " + "; ".join(f"{what} {'the same' if alike else 'different'}"
                                                   for what, alike in same.items()) + ".\n")

print(f"Whole processes, {rounds} rounds after {warmup} to warm up, each round every command once "
      "(`affinity_rounds`); the medians, the largest peak resident set and the median page faults:\n")
print("| run | before wall | before CPU | after wall | after CPU | after / before (wall, CPU) | peak before → after | page faults before → after |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
what = {
    "raw": "`report … --printer out.prn` (raw)",
    "pdf": "`report … --printer out.pdf` (PDF)",
    "html": "`report … --printer out.html` (web page)",
    "pdf24": f"the PDF of {long_sheets} sheets (each passage read {long_times} times over)",
    "book": "`report … --printer out.pdf --printer-format book` (the booklet)",
    "help": "`report --help`",
    "version": "`--version`",
    "error": "`profile missing.json` (an error exit)",
}
peak = lambda name: max(runs[name]["peak_kib"])
faults = lambda name: round(median(runs[name]["minor_faults"]))
f = "floor"
print(f"| `affinity_floor` (one program for both): the same reads, the printout written, the record replaced durably | {ms(wall(f))} | "
      f"{ms(cpu(f))} | {ms(wall(f))} | {ms(cpu(f))} | | {mib(peak(f))} | {faults(f)} |")
for name, label in what.items():
    b, a = f"before {name}", f"after {name}"
    if b not in runs:  # a run of what the program before did not have
        print(f"| {label} | — | — | {ms(wall(a))} | {ms(cpu(a))} | | {mib(peak(a))} | {faults(a)} |")
        continue
    print(f"| {label} | {ms(wall(b))} | {ms(cpu(b))} | {ms(wall(a))} | {ms(cpu(a))} | "
          f"{wall(a) / wall(b):.2f}, {cpu(a) / cpu(b):.2f} | {mib(peak(b))} → {mib(peak(a))} | "
          f"{faults(b)} → {faults(a)} |")

instructions = json.loads(read("instructions.json"))
if instructions:
    print(f"\nInstructions (`valgrind --tool=callgrind`, the median of {callgrind_runs}):\n")
    print("| run | before | after | change |")
    print("|---|---:|---:|---:|")
    if "floor" in instructions:
        print(f"| `affinity_floor` | {instructions['floor']:,} | {instructions['floor']:,} | |")
    for name, label in what.items():
        b, a = instructions.get(f"before {name}"), instructions.get(f"after {name}")
        if b and a:
            print(f"| {label} | {b:,} | {a:,} | {(a - b) / b * 100:+.1f} % |")
        elif a:
            print(f"| {label} | — | {a:,} | |")

# In process: the median of the repetitions of each benchmark, by side.
benchmarks = {"before": collections.defaultdict(list), "after": collections.defaultdict(list)}
for path in sorted(glob.glob(os.path.join(work, "bench.*.json"))):
    side = os.path.basename(path).split(".")[1]
    for b in json.load(open(path))["benchmarks"]:
        benchmarks[side][b["run_name"]].append(b)
us = lambda b: {"ns": 1e-3, "us": 1, "ms": 1e3, "s": 1e6}[b["time_unit"]]
def figure(side, name, member):
    rows = benchmarks[side].get(name, [])
    return median(r[member] * (us(r) if member.endswith("_time") else 1) for r in rows) if rows else None
loads = [line.split() for line in read("load.txt").splitlines()]
load_seen = [float(fields[1]) for fields in loads]
print(f"\nIn process (`affinity_bench`, before and after in turn, {reps} times each; the medians; the 1-minute "
      f"load average around them {min(load_seen):.2f} to {max(load_seen):.2f}):\n")
print("| benchmark | before | after |")
print("|---|---:|---:|")
fmt = lambda v, unit: "" if v is None else f"{v:,.1f} {unit}" if unit == "µs" else f"{v:,.0f} {unit}"
for name, label in [("BM_PrintedReport", "a printed report, reading the folder (CPU)"),
                    ("BM_ReadInputsWriteOutput", "its reads and writes alone (CPU)")]:
    print(f"| `{name}`: {label} | {fmt(figure('before', name, 'cpu_time'), 'µs')} | "
          f"{fmt(figure('after', name, 'cpu_time'), 'µs')} |")
shared = "BM_ReportsOnThreadsSharedFolder/real_time/threads:"
thread_counts = sorted({int(n[len(shared):]) for side in benchmarks for n in benchmarks[side] if n.startswith(shared)})
one = {side: figure(side, shared + "1", "items_per_second") for side in benchmarks}
for t in thread_counts:
    cells = []
    for side in ("before", "after"):
        rate = figure(side, shared + str(t), "items_per_second")
        cells.append("" if rate is None else f"{rate:,.0f} reports/s, {rate / one[side]:.1f}x")
    print(f"| shared folder, {t} thread{'s' if t > 1 else ''} | {cells[0]} | {cells[1]} |")
print(f"| shared folder, 1 thread, one report (wall, CPU) | "
      + " | ".join(f"{figure(s, shared + '1', 'real_time'):.1f} µs, {figure(s, shared + '1', 'cpu_time'):.1f} µs"
                   for s in ("before", "after")) + " |")

print("\nThe aims, before and after (whole processes: ratios of the medians; met when both wall and CPU are):\n")
print("| aim | before wall | before CPU | after wall | after CPU | met after |")
print("|---|---:|---:|---:|---:|---|")
def aim(label, values, ok):
    shown = lambda v: "" if v is None else f"{v:.2f}"
    after = [v for v in values[2:] if v is not None]
    met = "yes" if after and all(ok(v) for v in after) else \
        "by " + ("wall" if ok(values[2]) else "CPU") if any(ok(v) for v in after) else "**no**"
    print(f"| {label} | " + " | ".join(shown(v) for v in values) + f" | {met} |")
def ratio(name, base, base_is_floor=False):
    values = []
    for side in ("before", "after"):
        b = "floor" if base_is_floor else f"{side} {base}"
        if f"{side} {name}" not in runs:
            values += [None, None]
            continue
        values += [wall(f"{side} {name}") / wall(b), cpu(f"{side} {name}") / cpu(b)]
    return values
aim("raw report within 1.25x the floor", ratio("raw", None, True), lambda v: v <= 1.25)
aim("PDF within 2x the raw report", ratio("pdf", "raw"), lambda v: v <= 2)
aim("web page within 1.2x the raw report", ratio("html", "raw"), lambda v: v <= 1.2)
if "after book" in runs:
    aim("booklet within 3x the raw report", ratio("book", "raw"), lambda v: v <= 3)
aim("`report --help` within 1.1x `--version`", ratio("help", "version"), lambda v: v <= 1.1)
aim("an error exit within 1.1x `--version`", ratio("error", "version"), lambda v: v <= 1.1)
peaks = [peak("before pdf24") / 1024, None, peak("after pdf24") / 1024, None]
aim(f"the {long_sheets}-sheet PDF under 8 MiB peak (MiB)", peaks, lambda v: v < 8)
aim("in process, one report on a shared folder under 25 µs (µs)",
    [figure(s, shared + "1", m) for s in ("before", "after") for m in ("real_time", "cpu_time")], lambda v: v < 25)
if thread_counts and thread_counts[-1] > 1:
    last = thread_counts[-1]
    scaling = [figure(s, shared + str(last), "items_per_second") / one[s] for s in ("before", "after")]
    aim(f"{last} threads at least 12x one thread (shared folder, reports/s)",
        [scaling[0], None, scaling[1], None], lambda v: v >= 12)

def calls(name):
    counts = collections.Counter()
    for line in read(name).splitlines():
        m = re.match(r"(?:\d+ +)?([a-z0-9_]+)\(", line)
        if m:
            counts[m.group(1)] += 1
    return counts
tables = {name: calls(f"{name}.strace") for name in ("before-raw", "after-raw", "floor")}
print("\nSystem calls of one raw run (`strace -f`), by name:\n")
print("| call | before | after | floor |")
print("|---|---:|---:|---:|")
every = set().union(*tables.values())
for call in sorted(every, key=lambda c: (-tables["after-raw"][c], c)):
    print(f"| `{call}` | {tables['before-raw'][call]} | {tables['after-raw'][call]} | {tables['floor'][call]} |")
print(f"| all | " + " | ".join(str(sum(t.values())) for t in tables.values()) + " |")
EOF
