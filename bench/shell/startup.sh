#!/usr/bin/env bash
# Start of the program to its page's first animation frame, against a bare WebKitGTK window that
# loads an empty page from the same scheme; several alternating runs under one Xvfb. A run that
# prints no frame time (it failed or hung) is tried again, up to three times; one that never does
# is reported and left out of the medians.
#   bash bench/shell/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/native}
runs=${2:-7}
if [ -z "${LUMIVEX_BENCH_INNER:-}" ]; then
  cmake --build "$build" --target lumivex-nivo-test-launcher lumivex-bench-bare-window -j4 >/dev/null
  exec env LUMIVEX_BENCH_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" "$runs"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache NO_AT_BRIDGE=1
echo 'await new Promise((done) => requestAnimationFrame(done)); return Date.now();' >"$work/frame.js"

# Milliseconds from the start of the process to the frame time it prints; nothing, and a failure,
# when it printed none.
measure() {
  local start end
  start=$(date +%s%3N)
  end=$(timeout 120 "$@" 2>/dev/null | sed -n 's/^{"result":\([0-9]*\).*/\1/p' | head -1) || true
  [ -n "$end" ] || return 1
  echo $((end - start))
}

# Appends one run's time to FILE; a run that prints no time is tried again, and one that never
# does is counted in $work/failed instead.
run() {
  local file=$1 took
  shift
  for try in 1 2 3; do
    if took=$(measure "$@"); then
      echo "$took" >>"$file"
      return
    fi
    echo "$(basename "$1"): try $try printed no frame time" >&2
  done
  basename "$1" >>"$work/failed"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/shell"
: >"$work/bare"
: >"$work/failed"
# One warm-up of each fills the shader and font caches.
run "$work/warm-up" "$build/src/app/lumivex-nivo-test-launcher" --script "$work/frame.js" --close
run "$work/warm-up" "$build/bench/shell/lumivex-bench-bare-window"
: >"$work/failed"
for _ in $(seq "$runs"); do
  run "$work/shell" "$build/src/app/lumivex-nivo-test-launcher" --script "$work/frame.js" --close
  run "$work/bare" "$build/bench/shell/lumivex-bench-bare-window"
done
if [ ! -s "$work/shell" ] || [ ! -s "$work/bare" ]; then
  echo "no run printed a frame time: $(sort "$work/failed" | uniq -c | tr -s ' \n' ' ')" >&2
  exit 1
fi
shell=$(median <"$work/shell")
bare=$(median <"$work/bare")
echo "runs: $runs (after one warm-up each)"
if [ -s "$work/failed" ]; then
  echo "left out, no frame time after three tries: $(sort "$work/failed" | uniq -c | tr -s ' \n' ' ')"
fi
echo "shell start to first frame, ms: $(tr '\n' ' ' <"$work/shell")(median $shell)"
echo "bare window to first frame, ms: $(tr '\n' ' ' <"$work/bare")(median $bare)"
awk -v s="$shell" -v b="$bare" 'BEGIN { printf "ratio shell / bare: %.2f\n", s / b }'
