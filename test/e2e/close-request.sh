#!/usr/bin/env bash
# Runs PROGRAM on the display (inside xvfb-run); once the file READY exists, sends its window one
# close request as a window manager does, and waits at most LIMIT seconds for the program to end.
# Exits with the program's status, or 124 with a line on the error output where it did not end.
#   close-request.sh READY LIMIT PROGRAM [ARGS...]
set -u
ready=$1 limit=$2
shift 2
"$@" &
program=$!
until [ -e "$ready" ]; do
  kill -0 "$program" 2>/dev/null || { wait "$program"; exit; }
  sleep 0.1
done
window=$(xdotool search --onlyvisible --pid "$program" | head -n 1)
python3 "$(dirname "$0")/close-request.py" "$window"
for ((tenth = 0; tenth < limit * 10; tenth += 1)); do
  kill -0 "$program" 2>/dev/null || { wait "$program"; exit; }
  sleep 0.1
done
echo "close-request: the program did not end within ${limit} s of the close request" >&2
kill -KILL "$program"
wait "$program"
exit 124
