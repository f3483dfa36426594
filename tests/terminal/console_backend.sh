#!/usr/bin/env bash
# The terminal backend in a real 80x25 terminal, through tests/terminal_probe:
# the frame and a line where they belong, keys decoded onto their codes, a
# terminal too small, Ctrl+Z and resume, SIGTERM, and the terminal given back
# as it was each time.
# Usage: console_backend.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"
probe="$bin/tests/terminal_probe"
[ -x "$probe" ] || fail "no probe at $probe"
export LC_ALL=C.UTF-8

# Without a terminal, and with a TERM that names none: one clear message each.
set +e
# A new session (setsid) has no terminal at all, not even /dev/tty.
setsid -w "$probe" "$work/codes0" "$work/pid0" < /dev/null > "$work/out0" 2> "$work/err0"; st=$?
set -e
[ "$st" -eq 2 ] && grep -qF "no terminal for an interactive run (use --keys for a headless run)" "$work/err0" \
  || fail "no terminal: status $st, $(cat "$work/err0")"

# Job control on (set -m), so that Ctrl+Z can stop the probe and fg resume it.
cat > "$work/run.sh" <<SCRIPT
set -m
env -u TERM "$probe" "$work/codes" "$work/pid" 2> "$work/err.unset"; echo "\$?" > "$work/status.unset"
TERM=xyz "$probe" "$work/codes" "$work/pid" 2> "$work/err.unknown"; echo "\$?" > "$work/status.unknown"
TERM=dumb "$probe" "$work/codes" "$work/pid" 2> "$work/err.dumb"; echo "\$?" > "$work/status.dumb"
stty -g > "$work/stty.before"
"$probe" "$work/codes" "$work/pid1"
st=\$?
if [ \$st -eq 148 ]; then
  stty -g > "$work/stty.suspended"
  echo SUSPENDED
  while [ ! -e "$work/resume" ]; do sleep 0.1; done
  fg
  st=\$?
fi
echo "\$st" > "$work/status1"
stty -g > "$work/stty.after1"
"$probe" "$work/codes2" "$work/pid2"
echo "\$?" > "$work/status2"
stty -g > "$work/stty.after2"
LC_ALL=C NO_COLOR=1 "$probe" "$work/codes3" "$work/pid3"
echo "\$?" > "$work/status3"
echo READY
sleep 60
SCRIPT
start 80 25 "$work/run.sh"

wait_until '[ -s "$work/status.dumb" ]'
[ "$(cat "$work/status.unset")" = 2 ] && grep -qxF "terminal_probe: TERM is not set: set TERM to a terminal type that can place the cursor (such as xterm), or run without a terminal: headless with --keys, or printed with --printer" "$work/err.unset" \
  || fail "TERM unset: $(cat "$work/err.unset")"
[ "$(cat "$work/status.unknown")" = 2 ] && grep -qxF 'terminal_probe: unknown terminal type "xyz" (no terminfo entry): set TERM to a terminal type that can place the cursor (such as xterm), or run without a terminal: headless with --keys, or printed with --printer' "$work/err.unknown" \
  || fail "unknown TERM: $(cat "$work/err.unknown")"
[ "$(cat "$work/status.dumb")" = 2 ] && grep -qxF 'terminal_probe: terminal type "dumb" cannot place the cursor: set TERM to a terminal type that can place the cursor (such as xterm), or run without a terminal: headless with --keys, or printed with --printer' "$work/err.dumb" \
  || fail "TERM=dumb: $(cat "$work/err.dumb")"

wait_until 'shows "PROBE LINE"'
# The frame's box drawing, and the line at row 10, column 30 (characters, not bytes).
mapfile -t rows < <(pane)
[ "${rows[0]}" = "╔$(printf '═%.0s' $(seq 78))╗" ] || fail "row 1 is not the frame: ${rows[0]}"
[ "${rows[24]}" = "╚$(printf '═%.0s' $(seq 78))╝" ] || fail "row 25 is not the frame: ${rows[24]}"
[ "${rows[9]:0:1}" = "║" ] && [ "${rows[9]:79:1}" = "║" ] || fail "row 10 has no frame sides: ${rows[9]}"
[ "${rows[9]:29:10}" = "PROBE LINE" ] || fail "the line is not at row 10, column 30: ${rows[9]}"
# Its colour 0x1E: bright yellow on blue (PC blue is 1, ANSI blue is 44).
tmux -L "$socket" capture-pane -p -e | sed -n 10p | grep -qE $'\e\\[[0-9;]*44m(\e\\[[0-9;]*m)*PROBE LINE' \
  || fail "the line is not on blue: $(tmux -L "$socket" capture-pane -p -e | sed -n 10p | cat -v)"

# Keys, one at a time: each code must arrive before the next key goes.
sent=0
press() {
  tmux -L "$socket" send-keys "$1"
  sent=$((sent + 1))
  wait_until '[ "$(wc -l < "$work/codes" 2>/dev/null || echo 0)" -ge '"$sent"' ]'
}
for k in NPage Up F5 Enter C-End Escape; do press "$k"; done
# A key without a translation is passed over: the next code is Home's.
tmux -L "$socket" send-keys F12
press Home

# Too small: one line says so, keys wait; large enough again: the screen is back.
tmux -L "$socket" resize-window -x 70 -y 20
wait_until 'shows "affinity needs a terminal of at least 80x25; this one is 70x20"'
tmux -L "$socket" resize-window -x 80 -y 25
wait_until 'shows "PROBE LINE"'

# Ctrl+Z: stopped with the terminal restored; resumed: repainted.
tmux -L "$socket" send-keys C-z
wait_until 'shows SUSPENDED'
shows "PROBE LINE" && fail "the screen was not given back on Ctrl+Z"
cmp -s "$work/stty.before" "$work/stty.suspended" || fail "terminal modes not restored on Ctrl+Z"
touch "$work/resume"
wait_until 'shows "PROBE LINE"'
press End

want=$(printf '%s\n' 13 18 191 13 15 27 1 6)
[ "$(cat "$work/codes")" = "$want" ] || fail "codes: $(tr '\n' ' ' < "$work/codes")"
wait_until '[ -s "$work/status1" ]'
[ "$(cat "$work/status1")" = 0 ] || fail "probe ended with $(cat "$work/status1")"
cmp -s "$work/stty.before" "$work/stty.after1" || fail "terminal modes not restored at the end"

# SIGTERM while waiting for a key: the terminal is restored, status 128 + 15.
wait_until '[ -s "$work/pid2" ] && shows "PROBE LINE"'
kill -TERM "$(cat "$work/pid2")"
wait_until '[ -s "$work/status2" ]'
[ "$(cat "$work/status2")" = 143 ] || fail "SIGTERM gave status $(cat "$work/status2")"
cmp -s "$work/stty.before" "$work/stty.after2" || fail "terminal modes not restored after SIGTERM"

# No UTF-8 locale and NO_COLOR: ASCII line drawing, highlighting by bold and
# reverse instead of colours.
wait_until '[ -s "$work/pid3" ] && shows "PROBE LINE"'
mapfile -t rows < <(pane)
[ "${rows[0]}" = "+$(printf '=%.0s' $(seq 78))+" ] || fail "ASCII row 1: ${rows[0]}"
[ "${rows[9]:0:1}" = "|" ] && [ "${rows[9]:29:10}" = "PROBE LINE" ] || fail "ASCII row 10: ${rows[9]}"
line=$(tmux -L "$socket" capture-pane -p -e | sed -n 10p)
case "$line" in *$'\e['*'4'[0-7]m*) fail "colours shown with NO_COLOR: $(cat -v <<< "$line")" ;; esac
grep -qE $'\e\\[[0-9;]*(1|7)m(\e\\[[0-9;]*m)*PROBE LINE' <<< "$line" \
  || fail "the highlighted line is not bold or reversed: $(cat -v <<< "$line")"
tmux -L "$socket" send-keys End
wait_until 'shows READY'
[ "$(cat "$work/status3")" = 0 ] || fail "ASCII probe ended with $(cat "$work/status3")"
shows "PROBE LINE" && fail "the screen was not given back"
echo "console_backend: ok"
