#!/usr/bin/env bash
# The sample report in a real 80x25 terminal: the banner is shown, PgDn goes
# on, End ends it, and the shell gets its terminal back as it was.
# Usage: report_sample.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

cp "$src/samples/record.json" "$work/record.json"
cat > "$work/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8
stty -g > "$work/stty.before"
"$exe" report "$work/record.json" --today 06-15-2026
echo "exit=\$?" > "$work/status"
stty -g > "$work/stty.after"
echo READY
sleep 30
SCRIPT
start 80 25 "$work/run.sh"

wait_until 'shows "A F F I N I T Y"'
wait_until 'shows "Press END to exit or PGDN for more..."'
# The frame the calling program leaves on the screen.
pane | head -1 | grep -q "╔══════" || fail "no frame"
tmux -L "$socket" send-keys NPage
wait_until '! shows "A F F I N I T Y"'
tmux -L "$socket" send-keys End
wait_until 'shows READY'
grep -qx "exit=0" "$work/status" || fail "status: $(cat "$work/status")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal modes not restored"
grep -q '"abandoned": 1' "$work/record.json" || fail "the record is not abandoned"
grep -q '"returned": 1' "$work/record.json" || fail "the record is not handed back"
echo "report_sample: ok"
