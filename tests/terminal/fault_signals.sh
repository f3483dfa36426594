#!/usr/bin/env bash
# SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGUSR1 while an interactive report
# waits at a page prompt in a real 80x25 terminal, sent by kill, and SIGINT
# typed as Ctrl+C and SIGQUIT as Ctrl+\: the terminal is given back as it
# was, the shell shows again, the record is untouched and the exit status is
# 128 + the signal.
# Usage: fault_signals.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

for case in kill:INT kill:TERM kill:HUP key:INT kill:QUIT key:QUIT kill:USR1; do
  how="${case%%:*}" signal="${case#*:}"
  fail_context="$how SIG$signal"
  number="$(kill -l "$signal")"
  run="$work/$how-$signal"
  mkdir "$run"
  cp "$src/samples/record.json" "$run/record.json"
  cp "$src/samples/record.json" "$run/record.before"
  # The report runs in the foreground of the pane's shell; its process id is
  # the one of the shell that execs it.
  cat > "$run/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8
stty -g > "$run/stty.before"
bash -c 'echo \$\$ > "$run/pid"; exec "$exe" report "$run/record.json" --today 06-15-2026'
echo "exit=\$?" > "$run/status"
stty -g > "$run/stty.after"
echo "SHELL IS BACK"
sleep 30
SCRIPT
  start 80 25 "$run/run.sh"
  wait_until '[ -s "$run/pid" ]'
  wait_until 'shows "Press END to exit or PGDN for more..."'
  signal_report "$run" "$how" "$signal"
  wait_until 'shows "SHELL IS BACK"'
  wait_until '[ -s "$run/stty.after" ]'

  status="$(cat "$run/status")"
  [ "$status" = "exit=$((128 + number))" ] || fail "$status, not exit=$((128 + number))"
  cmp -s "$run/stty.before" "$run/stty.after" || fail "terminal modes not restored"
  cmp -s "$run/record.before" "$run/record.json" || fail "the record was changed"
  if shows "Press END to exit"; then fail "the report is still on the screen"; fi
done
echo "fault_signals: ok"
