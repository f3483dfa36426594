#!/usr/bin/env bash
# Many reports at once: COUNT printed records (copies of samples/record.json,
# each with its own names and birth dates, output device "P") run by
# `xargs -P JOBS`, one process a record, in two layouts:
#   each  every record in a folder of its own, its printout beside it;
#   one   every record and every printout in one folder;
# and each layout again with -P 1, one process at a time, for the scaling.
# Each report prints to a raw file and writes its record back in place (a
# temporary file beside it, synced, renamed over it, the folder synced).
# For every batch: the wall time, reports a second, and the CPU time of all
# the processes (user and system, GNU time of xargs), with the load average;
# then the spread over the rounds.
#
#   bench/batch.sh [-n COUNT] [-P JOBS] [-r ROUNDS] [-d DIR] [--only each|one] [--no-serial] [BUILD_DIR]
#
#   -n COUNT     records a batch (default 1000)
#   -P JOBS      processes at once (default 15)
#   -r ROUNDS    every batch this many times, the layouts taking turns (default 3)
#   -d DIR       where the folders are made (default a new folder under
#                $TMPDIR or /tmp); the file system decides much of the result
#   --only L     only the layout L (each or one), e.g. under perf (which
#                follows the child processes):
#                  perf record -g -o batch.data -- bench/batch.sh --only one --no-serial -r 1
#                  perf report -i batch.data --comm affinity --no-children --sort sym
#   --no-serial  no -P 1 batches
#
# BUILD_DIR (default build/bench) is the Release build; the program and the
# sample text base are built there when they are missing:
#   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF
#   cmake --build build/bench -j"$(nproc)" --target affinity sample_textbase
# Needs python3 and GNU time (scripts/bootstrap.sh test). With the defaults
# about a minute; the machine should be otherwise idle for figures to compare.
set -euo pipefail

count=1000 jobs=15 rounds=3 dir="" only="" serial=1
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
usage() { sed -n '2,/^set -euo/p' "$0" | grep '^#' | sed 's/^# \{0,1\}//' >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    -n) count="$2"; shift 2 ;;
    -P) jobs="$2"; shift 2 ;;
    -r) rounds="$2"; shift 2 ;;
    -d) dir="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --no-serial) serial=0; shift ;;
    -h|--help) usage ;;
    -*) echo "batch.sh: unknown option $1" >&2; usage ;;
    *) build="$1"; shift ;;
  esac
done
for number in "$count" "$jobs" "$rounds"; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "batch.sh: $number is not a count" >&2; exit 2; }
done
case "$only" in ""|each|one) ;; *) echo "batch.sh: --only takes each or one" >&2; exit 2 ;; esac
for tool in python3 /usr/bin/time xargs; do
  command -v "$tool" >/dev/null || { echo "batch.sh: $tool is missing: scripts/bootstrap.sh test installs it" >&2; exit 2; }
done

affinity="$build/affinity"
textbase="$build/textbase"
if [ ! -x "$affinity" ] || [ ! -e "$textbase/WORDS.TXT" ]; then
  echo "batch.sh: building the Release program in $build" >&2
  [ -e "$build/CMakeCache.txt" ] ||
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DAFFINITY_BENCH=ON -DAFFINITY_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target affinity sample_textbase >/dev/null
fi

if [ -n "$dir" ]; then
  mkdir -p "$dir"
  work="$(mktemp -d "$dir/affinity-batch-XXXXXX")"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/affinity-batch-XXXXXX")"
fi
trap 'rm -rf "$work"' EXIT

# The records: the sample's with other names and birth dates, printed.
mkdir "$work/records"
python3 - "$root/samples/record.json" "$work/records" "$count" <<'EOF'
import json, sys
sample, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(sample) as f:
    record = json.load(f)
firsts = ["MARGARET", "BENJAMIN", "ALICE", "JOHN", "SOPHIE", "DAVID", "ELENA", "MARTIN", "LUCY", "OSCAR",
          "HANNA", "PETER", "GRACE", "THOMAS", "IRIS", "SAMUEL", "NORA", "VICTOR", "CLARA", "FELIX"]
middles = ["ANNE", "JAMES", "MARY", "ROBERT", "LOUISE", "PAUL", "JANE", "HENRY"]
lasts = ["LINDQVIST", "BRANDT", "PEARCE", "MORENO", "NOVAK", "OKAFOR", "SATO", "KELLER", "DUBOIS", "WALSH",
         "HALE", "IVERSEN", "QUINN", "ROSSI", "BERG", "TANAKA", "VOSS", "ADLER", "CRANE", "EKLUND"]
for i in range(count):
    record["output_device"] = "P"
    names = []
    for person in range(2):
        j = 2 * i + person
        first, middle = firsts[j % len(firsts)], middles[(j // 3) % len(middles)]
        last = lasts[(j // len(firsts)) % len(lasts)]
        names.append((first, f"{first} {middle} {last}", f"{first} {last}"))
    record["person_names"] = [[n[1], n[2]] for n in names]
    record["report_names"] = [n[0] for n in names]
    record["birth_dates"] = [f"{1 + i % 12:02}-{1 + i % 28:02}-{1940 + i % 60}",
                             f"{1 + (i * 7) % 12:02}-{1 + (i * 11) % 28:02}-{1945 + (i * 13) % 55}"]
    with open(f"{folder}/r{i:05}.json", "w") as f:
        json.dump(record, f, indent=2)
        f.write("\n")
EOF

fs="$(findmnt -n -o FSTYPE,SOURCE,OPTIONS -T "$work" 2>/dev/null || stat -f -c %T "$work")"
echo "# $count printed reports a batch in $work"
echo "# file system: $fs"
echo "# program: $affinity; started $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
printf '%-6s %4s %5s %8s %10s %8s %8s %10s  %s\n' layout jobs round "wall s" reports/s "user s" "sys s" "CPU ms/rep" "load average"

# Lays the records out as `layout` has them in the folder `batch`, and
# writes there the list of each run's path without its ending: RECORD.json
# and RECORD.prn (each: FOLDER/record.json and FOLDER/record.prn).
lay_out() {
  local layout="$1" batch="$2" f name
  mkdir "$batch"
  if [ "$layout" = one ]; then
    mkdir "$batch/records"
    cp "$work/records/"*.json "$batch/records/"
    for f in "$work/records/"*.json; do name="${f##*/}"; echo "$batch/records/${name%.json}"; done > "$batch/list"
  else
    for f in "$work/records/"*.json; do
      name="${f##*/}"
      mkdir "$batch/${name%.json}"
      cp "$f" "$batch/${name%.json}/record.json"
      echo "$batch/${name%.json}/record"
    done > "$batch/list"
  fi
}

run_batch() {
  local layout="$1" n="$2" round="$3" batch="$4" start end wall load printed user sys
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  start="$(date +%s%N)"
  if ! /usr/bin/time -f '%U %S' -o "$batch/cpu" \
      xargs -P "$n" -I{} "$affinity" report {}.json --textbase "$textbase" --keys '' --today 06-15-2026 \
      --printer {}.prn < "$batch/list" 2> "$batch/errors"; then
    echo "batch.sh: a report failed ($layout, -P $n):" >&2
    grep -v '^printed ' "$batch/errors" | head -5 >&2
    exit 1
  fi
  end="$(date +%s%N)"
  printed="$(find "$batch" -name '*.prn' -size +0 | wc -l)"
  if [ "$printed" -ne "$count" ]; then
    echo "batch.sh: $printed printouts of $count ($layout, -P $n)" >&2
    exit 1
  fi
  wall="$(( (end - start) / 1000000 ))"
  read -r user sys < "$batch/cpu"
  awk -v l="$layout" -v j="$n" -v r="$round" -v w="$wall" -v u="$user" -v s="$sys" -v c="$count" -v a="$load" 'BEGIN {
    printf "%-6s %4d %5d %8.2f %10.0f %8.2f %8.2f %10.2f  %s\n", l, j, r, w / 1000, c / (w / 1000), u, s, (u + s) * 1000 / c, a }'
}

layouts=(each one)
[ -n "$only" ] && layouts=("$only")
job_counts=("$jobs")
[ $serial = 1 ] && [ "$jobs" != 1 ] && job_counts+=(1)
# Every folder is laid out before the first batch: files removed just before
# a batch would change what the batch costs (a file system may pass over
# recently freed inodes when it makes new files).
batches=()
for round in $(seq "$rounds"); do
  for n in "${job_counts[@]}"; do
    for layout in "${layouts[@]}"; do
      batch="$work/$layout-$n-$round"
      lay_out "$layout" "$batch"
      batches+=("$layout $n $round $batch")
    done
  done
done
sync
for spec in "${batches[@]}"; do
  # shellcheck disable=SC2086
  run_batch $spec
done | tee "$work/results"

# The spread over the rounds: the lowest, the median and the highest.
echo
python3 - "$work/results" "$rounds" <<'EOF_SUMMARY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print(f"# over {sys.argv[2]} rounds, lowest / median / highest")
rates = {}
for key in dict.fromkeys((r[0], int(r[1])) for r in rows):
    mine = [r for r in rows if (r[0], int(r[1])) == key]
    wall = sorted(float(r[3]) for r in mine)
    rate = sorted(float(r[4]) for r in mine)
    cpu = sorted(float(r[7]) for r in mine)
    rates[key] = statistics.median(rate)
    print(f"{key[0]:<6} -P {key[1]:<3} wall {wall[0]:.2f} / {statistics.median(wall):.2f} / {wall[-1]:.2f} s"
          f"   {rate[0]:.0f} / {statistics.median(rate):.0f} / {rate[-1]:.0f} reports/s"
          f"   CPU {cpu[0]:.2f} / {statistics.median(cpu):.2f} / {cpu[-1]:.2f} ms a report")
for (layout, jobs), rate in rates.items():
    if jobs != 1 and (layout, 1) in rates:
        print(f"{layout:<6} -P {jobs} gives {rate / rates[layout, 1]:.1f} times the reports a second of -P 1 (medians)")
EOF_SUMMARY
