#!/usr/bin/env bash
# A printed report whose printer cannot take the printout (/dev/full), run in
# a real 80x25 terminal: one clear error line, exit status 1, the terminal
# given back as it was and the record untouched.
# Usage: fault_printer.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

sed 's/"output_device": "S"/"output_device": "P"/' "$src/samples/record.json" > "$work/record.json"
grep -q '"output_device": "P"' "$work/record.json" || fail "the record has no output_device"
cp "$work/record.json" "$work/record.before"
cat > "$work/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8
stty -g > "$work/stty.before"
"$exe" report "$work/record.json" --today 06-15-2026 --printer /dev/full 2> "$work/err"
echo "exit=\$?" > "$work/status"
stty -g > "$work/stty.after"
echo "SHELL IS BACK"
sleep 30
SCRIPT
start 80 25 "$work/run.sh"
wait_until '[ -s "$work/stty.after" ]'
wait_until 'shows "SHELL IS BACK"'

grep -qx "exit=1" "$work/status" || fail "status: $(cat "$work/status"), not exit=1"
[ "$(wc -l < "$work/err")" = 1 ] || fail "not one error line: $(cat "$work/err")"
grep -q "/dev/full" "$work/err" || fail "the error does not name the printer: $(cat "$work/err")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes not restored"
cmp -s "$work/record.before" "$work/record.json" || fail "the record was changed"
echo "fault_printer: ok"
