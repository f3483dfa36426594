#!/usr/bin/env bash
# The sample report in a real 80x25 terminal: the banner is shown, PgDn goes
# on, End ends it, and the shell gets its terminal back as it was.
# Usage: report_sample.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe="$1"; src="$2"
work="$(mktemp -d)"
socket="affinity-report-$$"
# The server goes, and its socket with it: tmux leaves the socket file behind.
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"; rm -rf "$work"; }
trap cleanup EXIT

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

LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "bash $work/run.sh"

# Waits until the pane shows the text (a bounded number of tries).
wait_for() {
  for _ in $(seq 1 100); do
    if tmux -L "$socket" capture-pane -p | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "never shown: $1" >&2
  tmux -L "$socket" capture-pane -p >&2
  return 1
}

wait_for "A F F I N I T Y"
wait_for "Press END to exit or PGDN for more..."
# The frame the calling program leaves on the screen.
tmux -L "$socket" capture-pane -p | head -1 | grep -q "╔══════" || { echo "no frame" >&2; exit 1; }
tmux -L "$socket" send-keys NPage
for _ in $(seq 1 100); do
  tmux -L "$socket" capture-pane -p | grep -qF "A F F I N I T Y" || break
  sleep 0.1
done
if tmux -L "$socket" capture-pane -p | grep -qF "A F F I N I T Y"; then
  echo "PgDn did not go on" >&2; exit 1
fi
tmux -L "$socket" send-keys End
wait_for READY
grep -qx "exit=0" "$work/status"
cmp -s "$work/stty.before" "$work/stty.after" || { echo "terminal modes not restored" >&2; exit 1; }
grep -q '"abandoned": 1' "$work/record.json"
grep -q '"returned": 1' "$work/record.json"
echo "report_sample: ok"
