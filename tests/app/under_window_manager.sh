#!/usr/bin/env bash
# Runs a test program on the X platform under Xvfb with openbox managing its windows, the
# way window placement behaves on a desktop: openbox starts the program once it manages
# the screen and exits after it. Without xvfb-run or openbox the test is skipped (77).
#   under_window_manager.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
if [ "${1:-}" = --inside ]; then
  # Started by openbox: run the program, keep its status, end the session.
  status_file=$2
  shift 2
  QT_QPA_PLATFORM=xcb "$@"
  echo $? >"$status_file"
  openbox --exit
  exit 0
fi
command -v xvfb-run >/dev/null && command -v openbox >/dev/null || { echo "no xvfb-run or openbox"; exit 77; }
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
quoted=$(printf '%q ' "$0" --inside "$status_file" "$@")
xvfb-run -a -s "-screen 0 1280x1024x24" openbox --config-file /dev/null --startup "$quoted" >/dev/null 2>&1
status=$(cat "$status_file")
[ -n "$status" ] || { echo "the program did not run under openbox" >&2; exit 1; }
exit "$status"
