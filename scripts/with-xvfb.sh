#!/usr/bin/env bash
# Runs a command on an X server of its own: Xvfb picks a free display number itself and reports
# it on a pipe (-displayfd), so runs side by side never race for a number or end up on another
# run's server. The server goes when the command ends, and on its own once its last client has
# gone should this script be killed first.
#   with-xvfb.sh COMMAND [ARGS...]      (SPARKBENCH_XVFB_SCREEN sets the screen, 1600x1000x24)
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-xvfb.sh COMMAND [ARGS...]" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/sparkbench-xvfb.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${SPARKBENCH_XVFB_SCREEN:-1600x1000x24}" -nolisten tcp -terminate \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# The number comes once the server accepts connections; end of file means it gave up.
number=""
read -r -t 120 number <"$work/display" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  cat "$work/xvfb.log" >&2
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
