#!/usr/bin/env bash
# Output that goes away or blocks while an interactive report runs in a real
# 80x25 terminal: a printer FIFO or a screen log whose reader leaves, a printer
# FIFO whose reader stops reading or that nobody opens, and printed pages too
# long to print. In every case the terminal is given back as it was (stty -a
# equal, alternate screen off), standard error has the one expected line, the
# exit status is the expected one and the record is untouched.
# Usage: fault_output.sh AFFINITY_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
source "$(dirname "$0")/tmux.bash"

codes="\"$(head -c 100000 /dev/zero | tr '\0' x)\""

# Each case: name | record member=value ... | report options | reader of the
# FIFOs prn or log.fifo (started before the run) | what is done while the
# report runs, in order | exit status | the line on standard error.
cases=(
  "printer reader leaves|output_device=\"P\" printer_start_codes=$codes|--printer prn|head -c 100 prn >/dev/null|-|1|affinity: prn: cannot write to the printer: Broken pipe"
  "screen log reader leaves|-|--screen-log log.fifo|head -n 26 log.fifo >/dev/null; touch reader.gone|wait-reader-gone PgDn|1|affinity: log.fifo: cannot write the screen log: Broken pipe"
  "printer stalls, Ctrl+C|output_device=\"P\" printer_end_codes=$codes|--printer prn|exec 3<prn; exec sleep 60|stop-message C-c|130|"
  "printer stalls, SIGTERM|output_device=\"P\" printer_end_codes=$codes|--printer prn|exec 3<prn; exec sleep 60|stop-message kill:TERM|143|"
  "printer stalls, SIGHUP|output_device=\"P\" printer_end_codes=$codes|--printer prn|exec 3<prn; exec sleep 60|stop-message kill:HUP|129|"
  "printer never opened, Ctrl+C|output_device=\"P\"|--printer prn|-|wait-waiting C-c|130|affinity: waiting for a reader on prn"
  "page length past 1000 lines|output_device=\"P\" page_length=\"9999999999\"|--printer prn.out|-|-|2|affinity: record.json: page_length: \"9999999999\" is more than 1000 lines"
  "top margin past 1000 lines|output_device=\"P\" top_margin=\"1001\"|--printer prn.out|-|-|2|affinity: record.json: top_margin: \"1001\" is more than 1000 lines"
)

number=0
for entry in "${cases[@]}"; do
  IFS='|' read -r case members options reader actions want_status want_err <<< "$entry"
  fail_context="$case"
  number=$((number + 1))
  run="$work/$number"
  mkdir "$run"
  cp "$src/samples/record.json" "$run/record.json"
  if [ "$members" != - ]; then
    for assignment in $members; do
      member="${assignment%%=*}" value="${assignment#*=}"
      sed -i "s/\"$member\": \"[^\"]*\"/\"$member\": $value/" "$run/record.json"
      grep -qF "\"$member\": $value" "$run/record.json" || fail "the record has no $member"
    done
  fi
  cp "$run/record.json" "$run/record.before"
  mkfifo "$run/prn" "$run/log.fifo"
  if [ "$reader" != - ]; then
    (cd "$run" && eval "$reader") >/dev/null 2>&1 &
    background+=($!)
  fi
  [ "$options" = - ] && options=""
  start_report "$run" $options
  if [ "$actions" != - ]; then
    for action in $actions; do
      case "$action" in
        wait-reader-gone)
          wait_until 'shows "Press END to exit or PGDN for more..." && [ -e "$run/reader.gone" ]' ;;
        wait-waiting)
          wait_until 'grep -qF "waiting for a reader" "$run/err"' ;;
        stop-message)
          wait_until 'shows "Press ESC to Stop"' ;;
        kill:*)
          kill -s "${action#kill:}" "$(cat "$run/pid")" ;;
        *) tmux -L "$socket" send-keys "$action" ;;
      esac
    done
  fi
  wait_until '[ -s "$run/stty.after" ] && shows "SHELL IS BACK"'

  [ "$(cat "$run/status")" = "exit=$want_status" ] || fail "$(cat "$run/status"), not exit=$want_status; $(cat "$run/err")"
  if [ "$want_err" ]; then
    [ "$(cat "$run/err")" = "$want_err" ] || fail "standard error: $(cat "$run/err")"
  else
    [ ! -s "$run/err" ] || fail "standard error: $(cat "$run/err")"
  fi
  terminal_given_back "$run"
  if shows "Press"; then fail "the report is still on the screen"; fi
  cmp -s "$run/record.before" "$run/record.json" || fail "the record was changed"
done
echo "fault_output: ok"
