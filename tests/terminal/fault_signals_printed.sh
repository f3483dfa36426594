#!/usr/bin/env bash
# Every signal whose default ends the process, while a printed report into a
# file that holds a longer, earlier printout waits at its sheet prompt in a
# real 80x25 terminal: each goes the way SIGTERM goes. The terminal is given
# back as it was, the printout holds the pages printed and nothing of the
# earlier one, the record is untouched, and the exit status is 128 + the
# signal. SIGQUIT is sent by kill and typed as Ctrl+\.
# Usage: fault_signals_printed.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

# More printer codes than the printer holds back: the first sheet is more
# than one buffer's worth when the prompt comes.
codes="$(head -c 20000 /dev/zero | tr '\0' x)"
earlier_size=100000

for case in kill:TERM kill:QUIT key:QUIT kill:ALRM kill:USR1 kill:USR2 kill:XCPU kill:VTALRM kill:PROF kill:RTMIN+1 kill:RTMAX; do
  how="${case%%:*}" signal="${case#*:}"
  fail_context="$how SIG$signal"
  number="$(kill -l "$signal")"
  run="$work/$how-${signal/+/-}"
  mkdir "$run"
  sed -e 's/"output_device": "S"/"output_device": "P"/' -e 's/"paper_feed": ""/"paper_feed": "S"/' \
    -e "s/\"printer_start_codes\": \"\"/\"printer_start_codes\": \"$codes\"/" \
    "$src/samples/record.json" > "$run/record.json"
  grep -q '"paper_feed": "S"' "$run/record.json" && grep -q '"printer_start_codes": "xx' "$run/record.json" \
    || fail "the record was not made"
  cp "$run/record.json" "$run/record.before"
  head -c "$earlier_size" /dev/zero | tr '\0' '\260' > "$run/report.prn"
  start_report "$run" --printer report.prn
  wait_until 'shows "Insert paper and press ENTER to continue"'
  signal_report "$run" "$how" "$signal"
  wait_until '[ -s "$run/stty.after" ] && shows "SHELL IS BACK"'

  [ "$(cat "$run/status")" = "exit=$((128 + number))" ] || fail "$(cat "$run/status"), not exit=$((128 + number))"
  [ ! -s "$run/err" ] || fail "standard error: $(cat "$run/err")"
  terminal_given_back "$run"
  if shows "Insert paper"; then fail "the report is still on the screen"; fi
  cmp -s "$run/record.before" "$run/record.json" || fail "the record was changed"
  # The pages printed: the start codes, then the first sheet to its form feed.
  size="$(stat -c %s "$run/report.prn")"
  [ "$size" -gt 20000 ] && [ "$size" -lt "$earlier_size" ] || fail "the printout has $size bytes"
  [ "$(head -c 20000 "$run/report.prn")" = "$codes" ] || fail "the printout does not start with the start codes"
  [ "$(tail -c 1 "$run/report.prn" | od -An -tu1 | tr -d ' ')" = 12 ] \
    || fail "the printout does not end with the first sheet's form feed"
  [ "$(tr -cd '\f' < "$run/report.prn" | wc -c)" = 1 ] || fail "the printout holds more than the first sheet"
done
echo "fault_signals_printed: ok"
