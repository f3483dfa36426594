# The helpers of the checks in a real terminal, sourced by each
# tests/terminal/*.sh right after `set -euo pipefail` (this file is no check
# itself: the test list takes the *.sh files only):
#
#   source "$(dirname "$0")/tmux.bash"
#
# It takes the check's arguments, AFFINITY_EXE SOURCE_DIR BINARY_DIR, as exe,
# src and bin, makes a fresh folder $work for the check's files, and when the
# check ends, however it ends, stops every tmux server the check started (and
# removes its socket, which tmux leaves behind), ends the processes listed in
# `background` and removes $work.
#
#   start W H SCRIPT   runs `bash SCRIPT` in a WxH pane of a new tmux server,
#                      after stopping the one before; $socket names it
#   pane               the pane's text
#   shows TEXT         the pane shows TEXT
#   wait_until CMD     waits until CMD succeeds (100 tries 0.1 s apart), else fails
#   fail MESSAGE       "CHECK: MESSAGE" (with $fail_context before MESSAGE when
#                      set) and the pane on standard error, and exit status 1
#
# And for a report run in a folder RUN of the check's, on RUN/record.json:
#
#   start_report RUN ARGS...
#                      writes RUN/run.sh and runs it in a new 80x25 pane: in
#                      RUN, core dumps off, the terminal's modes (stty -a) in
#                      stty.before, `affinity report record.json --today
#                      06-15-2026 ARGS` in the foreground of the pane's shell
#                      (its process id in pid, its standard error in err),
#                      then "exit=STATUS" in status, the modes in stty.after
#                      and "SHELL IS BACK"; waits for the pid
#   signal_report RUN HOW SIGNAL
#                      HOW kill: sends SIGNAL (TERM, QUIT, ...) to the report;
#                      key: types it, INT as Ctrl+C and QUIT as Ctrl+\
#   terminal_given_back RUN
#                      fails unless the modes after are the ones before and
#                      the alternate screen is off

check_name="$(basename "$0" .sh)"
exe="${1:-}"; src="${2:-}"; bin="${3:-}"
work="$(mktemp -d)"
socket=""
sockets=()
background=()
fail_context=""

cleanup() {
  local s pid
  for s in "${sockets[@]}"; do
    tmux -L "$s" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$s"
  done
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

pane() { tmux -L "$socket" capture-pane -p; }
shows() { pane | grep -qF -- "$1"; }

fail() {
  echo "$check_name: ${fail_context:+$fail_context: }$*" >&2
  if [ -n "$socket" ]; then pane >&2 2>/dev/null || true; fi
  exit 1
}

wait_until() {
  local try
  for try in $(seq 1 100); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  fail "never came true: $1"
}

# One server a pane: a server started right after one was stopped, under the
# same name, can meet the old one still going away.
start() {
  if [ -n "$socket" ]; then tmux -L "$socket" kill-server 2>/dev/null || true; fi
  socket="affinity-$check_name-$$-${#sockets[@]}"
  sockets+=("$socket")
  LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null new-session -d -x "$1" -y "$2" "bash $3"
}

start_report() {
  local run="$1"
  shift
  cat > "$run/run.sh" <<SCRIPT
export LC_ALL=C.UTF-8
ulimit -c 0
cd "$run"
stty -a > stty.before
bash -c 'echo \$\$ > pid; exec "$exe" report record.json --today 06-15-2026 $*' 2> err
echo "exit=\$?" > status
stty -a > stty.after
echo "SHELL IS BACK"
sleep 30
SCRIPT
  start 80 25 "$run/run.sh"
  wait_until '[ -s "$run/pid" ]'
}

signal_report() {
  case "$2:$3" in
    kill:*) kill -s "$3" "$(cat "$1/pid")" ;;
    key:INT) tmux -L "$socket" send-keys C-c ;;
    key:QUIT) tmux -L "$socket" send-keys 'C-\' ;;
    *) fail "no way to send SIG$3 by $2" ;;
  esac
}

terminal_given_back() {
  diff "$1/stty.before" "$1/stty.after" >&2 || fail "terminal modes not restored"
  [ "$(tmux -L "$socket" display-message -p '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
}
