#!/usr/bin/env bash
# Smoke test with real key events (xdotool, XTEST): keyboard zoom shortcuts leave the page's zoom
# alone, and the real GTK confirmation and save chooser are answered. Usage: real-dialogs-smoke.sh LAUNCHER (run inside xvfb-run).
set -euo pipefail
launcher=$1
work=$(mktemp -d)
pid=
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work" 2>/dev/null || true' EXIT
trap 'echo "failed at line $LINENO"; cat "$work/out" "$work/err" 2>/dev/null' ERR
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache NO_AT_BRIDGE=1
target=$work/smoke.json

cat >"$work/script.js" <<'JS'
const keys = [];
addEventListener('keydown', (event) => keys.push(event.key));
const width = innerWidth;
// The new title tells the driver that the page listens.
await window.__lumivexBridge.invoke('plugin:window|set_title', { label: 'main', value: 'zoom-check' });
await new Promise((done) => {
  const poll = setInterval(() => {
    if (keys.filter((key) => key === '0').length > 0) done(clearInterval(poll));
  }, 50);
});
const zoomKept = innerWidth === width && devicePixelRatio === 1;
const accepted = await confirm('Replace the current arcanix?');
const path = await window.__lumivexBridge.invoke('plugin:dialog|save',
  { options: { defaultPath: 'smoke.json', filters: [{ name: 'JSON', extensions: ['json'] }] } });
await window.__lumivexBridge.invoke('save_text_file', { path, content: '{"smoke":true}' });
return { zoomKept, accepted, path };
JS

"$launcher" --script "$work/script.js" --close >"$work/out" 2>"$work/err" &
pid=$!

# Waits until a window with this exact title is shown and gives it the keyboard focus (a window
# found before it is mapped cannot take the focus yet, so that is tried again).
focus() {
  local wid
  wid=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$wid" 2>/dev/null && return 0
    xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null
  done
  xdotool windowfocus --sync "$wid"
}

focus zoom-check
xdotool mousemove 400 300 click 1
xdotool key ctrl+plus ctrl+equal ctrl+plus ctrl+minus ctrl+minus ctrl+0

focus Confirm
xdotool key Return
focus 'Save File'
xdotool key ctrl+l
xdotool key ctrl+a
xdotool type --delay 5 "$target"
xdotool key Return

status=0
wait "$pid" || status=$?
pid=
if [ "$status" -ne 0 ]; then
  echo "the program exited with $status"; cat "$work/err"; exit 1
fi
grep -qF "{\"result\":{\"accepted\":true,\"path\":\"$target\",\"zoomKept\":true}}" "$work/out" || {
  echo "unexpected answer:"; cat "$work/out"; exit 1
}
[ "$(cat "$target")" = '{"smoke":true}' ] || { echo "the file was not written"; exit 1; }
echo "ok real dialogs"
