#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while an interactive report waits at a page
# prompt in a real 80x25 terminal, sent by kill, and SIGINT typed as Ctrl+C: the terminal is given back as it was, the
# shell shows again, the record is untouched and the exit status is 128 +
# the signal.
# Usage: fault_signals.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
exe="$1"; src="$2"
work="$(mktemp -d)"
socket="affinity-signals-$$"
# The server goes, and its socket with it: tmux leaves the socket file behind.
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"; rm -rf "$work"; }
trap cleanup EXIT

pane() { tmux -L "$socket" capture-pane -p; }

# Waits until the file exists or the pane shows the text (a bounded number of tries).
wait_for_file() {
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  echo "never written: $1" >&2; return 1
}
wait_for_text() {
  for _ in $(seq 1 100); do pane | grep -qF -- "$1" && return 0; sleep 0.1; done
  echo "never shown: $1" >&2; pane >&2; return 1
}

for case in kill:INT kill:TERM kill:HUP key:INT; do
  how="${case%%:*}" signal="${case#*:}"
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
  LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "bash $run/run.sh"
  wait_for_file "$run/pid"
  wait_for_text "Press END to exit or PGDN for more..."
  if [ "$how" = kill ]; then
    kill -s "$signal" "$(cat "$run/pid")"
  else
    tmux -L "$socket" send-keys C-c
  fi
  wait_for_text "SHELL IS BACK"
  wait_for_file "$run/stty.after"

  status="$(cat "$run/status")"
  [ "$status" = "exit=$((128 + number))" ] || { echo "$how SIG$signal: $status, not exit=$((128 + number))" >&2; exit 1; }
  cmp -s "$run/stty.before" "$run/stty.after" || { echo "$how SIG$signal: terminal modes not restored" >&2; exit 1; }
  cmp -s "$run/record.before" "$run/record.json" || { echo "$how SIG$signal: the record was changed" >&2; exit 1; }
  if pane | grep -qF "Press END to exit"; then
    echo "$how SIG$signal: the report is still on the screen" >&2; pane >&2; exit 1
  fi
  tmux -L "$socket" kill-server 2>/dev/null || true
done
echo "fault_signals: ok"
