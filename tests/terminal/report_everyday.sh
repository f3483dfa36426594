#!/usr/bin/env bash
# The report in a real terminal as users have it: with standard input or
# output redirected it still runs on the terminal; with no terminal at all it
# is refused; the cursor is hidden while it is shown; a terminal without an
# alternate screen (TERM=vt100) is cleared for the shell's prompt; an
# 80x24 terminal is refused with a message that fits and says what to do,
# resizing resumes and q leaves; a printed run ends with one line on
# standard error once the terminal is back.
# Usage: report_everyday.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"
prompt="Press END to exit or PGDN for more..."

# No terminal at all (a new session has none): one clear message, status 2.
cp "$src/samples/record.json" "$work/none.json"
set +e
setsid -w "$exe" report "$work/none.json" --today 06-15-2026 < /dev/null > "$work/none.out" 2> "$work/none.err"
st=$?
set -e
[ "$st" = 2 ] && grep -qxF "affinity: no terminal for an interactive run (use --keys for a headless run)" "$work/none.err" \
  || fail "no terminal: status $st, $(cat "$work/none.err")"
cmp -s "$src/samples/record.json" "$work/none.json" || fail "no terminal: the record was changed"

# Standard output piped, standard input from /dev/null: the report is on the
# terminal, the record goes down the pipe; the cursor is hidden meanwhile.
cp "$src/samples/record.json" "$work/piped.json"
cat > "$work/piped.sh" <<SCRIPT
export LC_ALL=C.UTF-8
"$exe" report "$work/piped.json" --today 06-15-2026 --out - < /dev/null | cat > "$work/piped.out"
echo "exit=\${PIPESTATUS[0]}" > "$work/piped.status"
echo READY
sleep 30
SCRIPT
start 80 25 "$work/piped.sh"
wait_until "shows '$prompt'"
[ "$(tmux -L "$socket" display -p '#{cursor_flag}')" = 0 ] \
  || fail "the cursor is shown at $(tmux -L "$socket" display -p '#{cursor_x},#{cursor_y}')"
tmux -L "$socket" send-keys End
wait_until "shows READY"
grep -qx "exit=0" "$work/piped.status" || fail "piped: $(cat "$work/piped.status")"
grep -q '"abandoned": 1' "$work/piped.out" || fail "piped: no record on standard output"
cmp -s "$src/samples/record.json" "$work/piped.json" || fail "piped: RECORD was changed"

# TERM=vt100 has no alternate screen: after End the report's screen is
# cleared, and the shell's next line comes at its top, with no frame left.
cp "$src/samples/record.json" "$work/vt100.json"
cat > "$work/vt100.sh" <<SCRIPT
export LC_ALL=C.UTF-8 TERM=vt100
"$exe" report "$work/vt100.json" --today 06-15-2026
echo "exit=\$?" > "$work/vt100.status"
echo READY
sleep 30
SCRIPT
start 80 25 "$work/vt100.sh"
wait_until "shows '$prompt'"
tmux -L "$socket" send-keys End
wait_until "shows READY"
mapfile -t rows < <(pane)
[ "${rows[0]}" = READY ] || fail "vt100: READY is not on the top line: ${rows[0]}"
if pane | grep -q '[═║╔╗╚╝]'; then fail "vt100: the frame stays on the screen"; fi
grep -qx "exit=0" "$work/vt100.status" || fail "vt100: $(cat "$work/vt100.status")"

# 80x24 is refused with the whole message, wrapped to 60 columns; made
# larger, the report is shown; q at the message leaves with status 1.
cp "$src/samples/record.json" "$work/small.json"
cat > "$work/small.sh" <<SCRIPT
export LC_ALL=C.UTF-8
stty -g > "$work/small.stty.before"
"$exe" report "$work/small.json" --today 06-15-2026 2> "$work/small.err"
echo "exit=\$?" > "$work/small.status"
stty -g > "$work/small.stty.after"
"$exe" report "$work/small.json" --today 06-15-2026
echo "exit=\$?" > "$work/small2.status"
echo READY
sleep 30
SCRIPT
start 60 24 "$work/small.sh"
wait_until "shows 'affinity needs a terminal of at least'"
message="$(pane | tr '\n' ' ' | tr -s ' ')"
for part in "80x25; this one is 60x24." "Make it larger to go on, or press q (or Ctrl-C) to leave."; do
  grep -qF -- "$part" <<< "$message" || fail "60x24: the message lacks \"$part\""
done
pane | awk 'length > 60 { exit 1 }' || fail "60x24: a line is wider than the terminal"
tmux -L "$socket" resize-window -x 80 -y 25
wait_until "shows '$prompt'"
tmux -L "$socket" resize-window -x 80 -y 24
wait_until "shows 'this one is 80x24'"
tmux -L "$socket" send-keys q
wait_until '[ -s "$work/small.status" ]'
grep -qx "exit=1" "$work/small.status" || fail "q: $(cat "$work/small.status")"
[ "$(wc -l < "$work/small.err")" = 1 ] && grep -q "80x24" "$work/small.err" || fail "q: $(cat "$work/small.err")"
cmp -s "$work/small.stty.before" "$work/small.stty.after" || fail "q: terminal modes not restored"
cmp -s "$src/samples/record.json" "$work/small.json" || fail "q: the record was changed"
# The second run, at 80x24 from its start: q leaves it too.
wait_until "shows 'this one is 80x24'"
tmux -L "$socket" send-keys q
wait_until "shows READY"
grep -qx "exit=1" "$work/small2.status" || fail "q at the start: $(cat "$work/small2.status")"

# An interactive printed run: one line on standard error, after the terminal
# is given back, naming the pages and the target.
sed 's/"output_device": "S"/"output_device": "P"/' "$src/samples/record.json" > "$work/printed.json"
cat > "$work/printed.sh" <<SCRIPT
export LC_ALL=C.UTF-8
"$exe" report "$work/printed.json" --today 06-15-2026 --printer "$work/printed.prn" 2> "$work/printed.err"
echo "exit=\$?" > "$work/printed.status"
echo READY
sleep 30
SCRIPT
start 80 25 "$work/printed.sh"
wait_until "shows READY"
grep -qx "exit=0" "$work/printed.status" || fail "printed: $(cat "$work/printed.status")"
pages="$(tr -cd '\f' < "$work/printed.prn" | wc -c)"
[ "$pages" -gt 1 ] || fail "printed: $pages pages"
[ "$(cat "$work/printed.err")" = "printed $pages pages to $work/printed.prn" ] \
  || fail "printed: standard error is: $(cat "$work/printed.err")"
echo "report_everyday: ok"
