#!/usr/bin/env bash
# A report printed on single sheets (paper_feed "S") to a printer reached
# through a FIFO, in a real 80x25 terminal: while the run asks for the next
# sheet, the reader at the FIFO has every sheet printed so far, each to its
# form feed, and nothing of the next; the whole printout is the one a file
# gets.
# Usage: printer_fifo_sheets.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

sed -e 's/"output_device": "S"/"output_device": "P"/' -e 's/"paper_feed": ""/"paper_feed": "S"/' \
  "$src/samples/record.json" > "$work/record.json"
grep -q '"paper_feed": "S"' "$work/record.json" || fail "the record was not made"
cp "$work/record.json" "$work/file.json"

# The printout as a file gets it: 5 sheets, Enter at each of the 4 prompts.
"$exe" report "$work/file.json" --today 06-15-2026 --printer "$work/file.prn" --keys "ENTER ENTER ENTER ENTER" \
  2> /dev/null || fail "the run into a file failed"
[ "$(tr -cd '\f' < "$work/file.prn" | wc -c)" = 5 ] || fail "the printout into a file has not 5 sheets"

# The first N sheets of the printout into the file, each to its form feed.
sheets() { LC_ALL=C awk -v n="$1" 'BEGIN { RS = "\f"; ORS = "\f" } NR <= n' "$work/file.prn"; }

mkfifo "$work/prn"
cat "$work/prn" > "$work/got" &
background+=($!)
cat > "$work/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8
cd "$work"
"$exe" report record.json --today 06-15-2026 --printer prn 2> err
echo "exit=\$?" > status
echo "SHELL IS BACK"
sleep 30
SCRIPT
start 80 25 "$work/run.sh"

# The run cannot go past a prompt before its Enter: once the reader has the
# sheets to the prompt's, the run waits there with them in the printer.
for sheet in 1 2 3 4; do
  fail_context="at the prompt after sheet $sheet"
  wait_until 'shows "Insert paper and press ENTER to continue"'
  sheets "$sheet" > "$work/want"
  wait_until 'cmp -s "$work/want" "$work/got"'
  tmux -L "$socket" send-keys Enter
done
fail_context="at the end"
wait_until 'shows "SHELL IS BACK"'
[ "$(cat "$work/status")" = "exit=0" ] || fail "$(cat "$work/status"): $(cat "$work/err")"
wait_until 'cmp -s "$work/file.prn" "$work/got"'
echo "printer_fifo_sheets: ok"
