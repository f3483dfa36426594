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
