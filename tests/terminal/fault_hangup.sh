#!/usr/bin/env bash
# The terminal window closed while the report waits at a page prompt: the
# terminal hangs up, and the shell passes SIGHUP on to the report a moment
# later. The report ends by that signal, exit status 129, and the record is
# untouched.
# Usage: fault_hangup.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

cp "$src/samples/record.json" "$work/record.json"
cp "$src/samples/record.json" "$work/record.before"
# As an interactive shell does on a hangup: SIGHUP reaches the shell, which
# sends it on to its job. The report runs beside this shell, on /dev/tty.
cat > "$work/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8
hangup=""
trap 'hangup=1' HUP
"$exe" report "$work/record.json" --today 06-15-2026 < /dev/null 2> "$work/err" &
report=\$!
echo \$report > "$work/pid"
while kill -0 \$report 2>/dev/null; do
  if [ -n "\$hangup" ]; then sleep 0.1; kill -HUP \$report 2>/dev/null || true; hangup=""; fi
  sleep 0.05
done
wait \$report
echo "exit=\$?" > "$work/status"
SCRIPT
start 80 25 "$work/run.sh"
wait_until '[ -s "$work/pid" ]'
wait_until 'shows "Press END to exit or PGDN for more..."'
tmux -L "$socket" kill-server
wait_until '[ -s "$work/status" ]'
status="$(cat "$work/status")"
[ "$status" = "exit=129" ] || fail "$status, not exit=129: $(cat "$work/err")"
cmp -s "$work/record.before" "$work/record.json" || fail "the record was changed"
echo "fault_hangup: ok"
