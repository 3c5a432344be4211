#!/usr/bin/env bash
# Start of the program to its page's first animation frame, against a bare WebKitGTK window that
# loads an empty page from the same scheme; several alternating runs under one Xvfb.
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

# Milliseconds from the start of the process to the frame time it prints.
measure() {
  local start end
  start=$(date +%s%3N)
  end=$("$@" 2>/dev/null | sed -n 's/^{"result":\([0-9]*\).*/\1/p' | head -1)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/shell"
: >"$work/bare"
# One warm-up of each fills the shader and font caches.
measure "$build/src/app/lumivex-nivo-test-launcher" --script "$work/frame.js" --close >/dev/null
measure "$build/bench/shell/lumivex-bench-bare-window" >/dev/null
for _ in $(seq "$runs"); do
  measure "$build/src/app/lumivex-nivo-test-launcher" --script "$work/frame.js" --close >>"$work/shell"
  measure "$build/bench/shell/lumivex-bench-bare-window" >>"$work/bare"
done
shell=$(median <"$work/shell")
bare=$(median <"$work/bare")
echo "runs: $runs (after one warm-up each)"
echo "shell start to first frame, ms: $(tr '\n' ' ' <"$work/shell")(median $shell)"
echo "bare window to first frame, ms: $(tr '\n' ' ' <"$work/bare")(median $bare)"
awk -v s="$shell" -v b="$bare" 'BEGIN { printf "ratio shell / bare: %.2f\n", s / b }'
