#!/usr/bin/env bash
# Terminal types whose description names the keys where Home and End are
# Find and Select (xterm-mono: Home sends \E[1~, End \E[4~), in a real 80x25
# terminal: those keys are Home and End. The report ends at End on its first
# page prompt; the terminal backend gives Home's code.
# Usage: keys_find_select.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

infocmp -1 xterm-mono | grep -qxF $'\tkslt=\\E[4~,' || fail "xterm-mono does not name End as Select here"

cp "$src/samples/record.json" "$work/record.json"
cat > "$work/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8 TERM=xterm-mono
cd "$work"
"$exe" report record.json --today 06-15-2026 2> err
echo "exit=\$?" > status
"$bin/tests/terminal_probe" codes pid 2> probe.err
echo "probe=\$?" > probe.status
echo "SHELL IS BACK"
sleep 30
SCRIPT
start 80 25 "$work/run.sh"

wait_until 'shows "Press END to exit or PGDN for more..."'
tmux -L "$socket" send-keys End
wait_until '[ -s "$work/status" ]'
[ "$(cat "$work/status")" = exit=0 ] || fail "report: $(cat "$work/status") $(cat "$work/err")"
grep -q '"abandoned": 1' "$work/record.json" || fail "End did not end the report"

wait_until 'shows "PROBE LINE"'
tmux -L "$socket" send-keys Home
wait_until '[ -s "$work/codes" ]'
tmux -L "$socket" send-keys End
wait_until 'shows "SHELL IS BACK"'
[ "$(cat "$work/probe.status")" = probe=0 ] || fail "probe: $(cat "$work/probe.status") $(cat "$work/probe.err")"
[ "$(tr '\n' ' ' < "$work/codes")" = "1 6 " ] || fail "codes for Home, End: $(tr '\n' ' ' < "$work/codes")"
echo "keys_find_select: ok"
