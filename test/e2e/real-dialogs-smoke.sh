#!/usr/bin/env bash
# Smoke test of the real GTK dialogs: a confirmation and a save chooser, answered with XTEST key
# events from xdotool. Usage: real-dialogs-smoke.sh LAUNCHER (run inside xvfb-run).
set -euo pipefail
launcher=$1
work=$(mktemp -d)
pid=
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'echo "failed at line $LINENO"; cat "$work/out" "$work/err" 2>/dev/null' ERR
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache NO_AT_BRIDGE=1
target=$work/smoke.json

cat >"$work/script.js" <<'JS'
const accepted = await confirm('Replace the current arcanix?');
const path = await window.__lumivexBridge.invoke('plugin:dialog|save',
  { options: { defaultPath: 'smoke.json', filters: [{ name: 'JSON', extensions: ['json'] }] } });
await window.__lumivexBridge.invoke('save_text_file', { path, content: '{"smoke":true}' });
return { accepted, path };
JS

"$launcher" --script "$work/script.js" --close >"$work/out" 2>"$work/err" &
pid=$!

# Waits for a window by its exact title and gives it the keyboard focus.
focus() {
  local wid
  wid=$(timeout 30 xdotool search --sync --name "^$1\$" | head -1)
  xdotool windowfocus --sync "$wid"
}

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
grep -qF "{\"result\":{\"accepted\":true,\"path\":\"$target\"}}" "$work/out" || {
  echo "unexpected answer:"; cat "$work/out"; exit 1
}
[ "$(cat "$target")" = '{"smoke":true}' ] || { echo "the file was not written"; exit 1; }
echo "ok real dialogs"
