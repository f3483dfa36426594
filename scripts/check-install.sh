#!/usr/bin/env bash
# Installs a build into a temporary prefix, moves the install elsewhere, and
# checks it as a user and as a calling program would (and that an install
# from a folder that is not built installs nothing): the installed program
# runs the sample report with the text base installed beside it (and, copied
# alone, names where its install's text base would be), and
# examples/caller builds against the installed package alone, with CMake
# (find_package) and with pkg-config, and runs.
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

# A build folder where the programs and the library are not built installs
# nothing, and says what to build.
cmake -S "$root" -B "$work/unbuilt" -DAFFINITY_TESTS=OFF >/dev/null
if cmake --install "$work/unbuilt" --prefix "$work/half" >/dev/null 2>"$work/half.err"; then
  fail "an install from a folder with nothing built succeeded"
fi
[ ! -e "$work/half" ] || fail "an install that could not finish installed $(cd "$work/half" && find . -type f | head -3 | tr '\n' ' ')"
tr -s ' \n' '  ' < "$work/half.err" | grep -qF "cmake --build $work/unbuilt" || fail "an install of what is not built does not say what to build: $(cat "$work/half.err")"

cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
prefix="$work/moved"
for file in bin/affinity bin/affinity-print bin/affinity-book bin/affinity-serve lib/libaffinity.a include/affinity/affinity.h include/affinity/version.h \
            lib/cmake/affinity/affinityConfig.cmake lib/cmake/affinity/affinityConfigVersion.cmake \
            lib/pkgconfig/affinity.pc share/affinity/textbase/WORDS.TXT share/man/man1/affinity.1; do
  [ -e "$prefix/$file" ] || fail "the install has no $file"
done
if command -v man >/dev/null; then
  man -l "$prefix/share/man/man1/affinity.1" 2>&1 >/dev/null | grep . && fail "the manual page does not format cleanly"
fi

# The installed library defines names under affinity:: only, besides the
# standard library's and nlohmann's template instances and the compiler's
# references to them.
strays="$(nm -C --defined-only -g "$prefix/lib/libaffinity.a" | awk 'NF >= 3 { $1 = ""; $2 = ""; print substr($0, 3) }' |
  grep -Ev '^(affinity::|std::|nlohmann::|(void|bool|int|long|unsigned long|char|decltype\(auto\)) (std|nlohmann|__gnu_cxx)::|__gnu_cxx::|(typeinfo|typeinfo name|vtable|VTT|guard variable|construction vtable) for (affinity|std|nlohmann|__gnu_cxx)::|DW\.ref\.(_ZTI|__gxx_personality_v0))' || true)"
[ -z "$strays" ] || fail "libaffinity.a defines names outside affinity::: $(echo "$strays" | head -5 | tr '\n' ' ')"

# The moved program runs the sample report with its own text base.
cp "$root/samples/record.json" "$work/record.json"
"$prefix/bin/affinity" report "$work/record.json" --keys END --today 06-15-2026 \
  || fail "the installed program's report failed"
grep -q '"returned": 1' "$work/record.json" || fail "the installed program handed back no record"
cp -r "$prefix/share/affinity/textbase" "$work/textbase.kept"
rm "$prefix/share/affinity/textbase/2P2.INX"
if "$prefix/bin/affinity" report "$work/record.json" --keys END 2> "$work/err"; then
  fail "the installed program ran without its text base"
fi
grep -qF "$prefix/share/affinity/textbase" "$work/err" \
  || fail "the installed program did not look for its text base beside it: $(cat "$work/err")"
rm -r "$prefix/share/affinity/textbase" && mv "$work/textbase.kept" "$prefix/share/affinity/textbase"

# The program copied alone, away from its install and its build: no text base
# of a build folder, and the message names where its own install's would be.
mkdir -p "$work/alone/bin"
cp "$prefix/bin/affinity" "$work/alone/bin/affinity"
if "$work/alone/bin/affinity" report "$work/record.json" --keys END 2> "$work/err"; then
  fail "the program copied alone ran without a text base"
fi
grep -qxF "affinity: no text base: $work/alone/share/affinity/textbase is not there (the install's); name one with --textbase DIR" "$work/err" \
  || fail "the program copied alone did not name its install's text base and --textbase: $(cat "$work/err")"
"$work/alone/bin/affinity" report "$work/record.json" --keys END --textbase "$prefix/share/affinity/textbase" \
  --today 06-15-2026 || fail "the program copied alone did not run with --textbase"

# The calling program, against the installed package only, as the README's
# snippet runs: without a folder of its own it names the text base of the
# install it was built against, AFFINITY_TEXTBASE_DIR (the moved one).
cmake -S "$root/examples/caller" -B "$work/caller" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/caller" >/dev/null
"$work/caller/caller" > "$work/caller.out" || fail "the example caller failed: $(cat "$work/caller.out")"
grep -q "ANNA HOLM" "$work/caller.out" || fail "the example caller showed no first page"
grep -q "returned 1, abandoned 1" "$work/caller.out" || fail "the example caller got no record back"
"$work/caller/caller" "$prefix/share/affinity/textbase" | grep -q "returned 1, abandoned 1" \
  || fail "the example caller with the text base folder given failed"

# The same program through pkg-config, AFFINITY_TEXTBASE_DIR from its
# textbasedir: the install's own folder, written without a doubled slash.
flags="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs affinity)"
textbase="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --variable=textbasedir affinity)"
case "$textbase" in *//*) fail "pkg-config's textbasedir has a doubled slash: $textbase" ;; esac
[ "$(cd "$textbase" && pwd -P)" = "$(cd "$prefix/share/affinity/textbase" && pwd -P)" ] \
  || fail "pkg-config's textbasedir is not the install's text base: $textbase"
# shellcheck disable=SC2086
c++ -std=c++20 -o "$work/caller-pc" "$root/examples/caller/main.cpp" $flags -DAFFINITY_TEXTBASE_DIR="\"$textbase\""
"$work/caller-pc" | grep -q "returned 1, abandoned 1" || fail "the pkg-config build of the caller failed"
# Given no folder at all (an empty one), the library looks beside the running
# program and under the prefix it was built for; this install was moved from
# it, so unless another install is there the message says where it looked and
# the line that names the install's.
built_for="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")/share/affinity/textbase"
if ! "$work/caller-pc" "" > /dev/null 2> "$work/err"; then
  grep -qxF "caller: no text base: none given, and none in $(dirname "$work")/share/affinity/textbase (beside the running program) nor in $built_for (the prefix the module was built for); name the one installed with it: ReportOptions::textbase_dir = AFFINITY_TEXTBASE_DIR (docs/api.md)" \
    "$work/err" || fail "the caller without a text base did not say where it looked: $(cat "$work/err")"
fi
echo "check-install: the install, moved, runs; the example caller builds and runs against it"
