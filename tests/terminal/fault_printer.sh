#!/usr/bin/env bash
# A printed report whose printer cannot take the printout (/dev/full), run in
# a real 80x25 terminal: one clear error line, exit status 1, the terminal
# given back as it was and the record untouched.
# Usage: fault_printer.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe="$1"; src="$2"
work="$(mktemp -d)"
socket="affinity-printer-$$"
# The server goes, and its socket with it: tmux leaves the socket file behind.
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"; rm -rf "$work"; }
trap cleanup EXIT

sed 's/"output_device": "S"/"output_device": "P"/' "$src/samples/record.json" > "$work/record.json"
grep -q '"output_device": "P"' "$work/record.json"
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

LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"
for _ in $(seq 1 100); do [ -s "$work/stty.after" ] && break; sleep 0.1; done
[ -s "$work/stty.after" ] || { echo "the run did not end" >&2; tmux -L "$socket" capture-pane -p >&2; exit 1; }
for _ in $(seq 1 50); do tmux -L "$socket" capture-pane -p | grep -qF "SHELL IS BACK" && break; sleep 0.1; done

grep -qx "exit=1" "$work/status" || { echo "status: $(cat "$work/status"), not exit=1" >&2; exit 1; }
[ "$(wc -l < "$work/err")" = 1 ] || { echo "not one error line:" >&2; cat "$work/err" >&2; exit 1; }
grep -q "/dev/full" "$work/err" || { echo "the error does not name the printer: $(cat "$work/err")" >&2; exit 1; }
cmp -s "$work/stty.before" "$work/stty.after" || { echo "terminal modes not restored" >&2; exit 1; }
cmp -s "$work/record.before" "$work/record.json" || { echo "the record was changed" >&2; exit 1; }
tmux -L "$socket" capture-pane -p | grep -qF "SHELL IS BACK" || { echo "the shell is not shown" >&2; exit 1; }
echo "fault_printer: ok"
