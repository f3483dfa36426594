#!/usr/bin/env bash
# Installs the Debian packages that affinity needs.
#
#   scripts/bootstrap.sh         what building and running the program needs
#   scripts/bootstrap.sh test    that, and the tools of the tests, the fuzz
#                                targets and the benchmarks
#
# Idempotent: when everything is there it only checks and returns.
set -euo pipefail

# Building the program and running a report.
run_packages=(
  build-essential cmake pkg-config
  nlohmann-json3-dev libcli11-dev libncurses-dev
  ncurses-term
  libcups2-dev libcairo2-dev libpaper-dev fonts-dejavu-core zlib1g-dev
  libmicrohttpd-dev
  libpango1.0-dev libhyphen-dev hyphen-en-us librsvg2-dev libxml2-dev
)

# Only the tests (python3 runs the layer check; cupsd and lpstat a private CUPS
# server, poppler-utils and mupdf-tools read PDF files back; chromium shows the
# web page, tidy checks it, node runs the browser test; acl sets and reads
# access lists; curl talks to the report service), the fuzz targets and the
# benchmarks (bench/measure.sh runs valgrind and strace, bench/batch.sh GNU
# time, bench/serve.sh wrk, docs/performance.md's commands hyperfine) use these.
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine time strace valgrind
  tmux python3
  cups-daemon cups-client poppler-utils mupdf-tools
  chromium tidy
  acl
  curl wrk
)
root="$(cd "$(dirname "$0")/.." && pwd)"

case "${1:-}" in
  "") packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/bootstrap.sh [test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# node and npm, from Debian unless the machine already has them.
if [ "${1:-}" = test ] && ! command -v npm >/dev/null; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "bootstrap: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The tests' npm packages, as each folder's package-lock.json pins them: the
# browser test's in tests/html (playwright-core drives Debian's chromium; it
# downloads no browser; axe-core checks the page in it), the JSON texts of the
# record test in tests/record.
if [ "${1:-}" = test ]; then
  for folder in tests/html tests/record; do
    lock="$root/$folder/package-lock.json"
    installed="$root/$folder/node_modules/.package-lock.json"
    if [ ! -f "$installed" ] || [ "$lock" -nt "$installed" ]; then
      echo "bootstrap: npm ci in $folder" >&2
      PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$root/$folder" --no-audit --no-fund >/dev/null
    fi
  done
fi
