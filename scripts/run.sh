#!/usr/bin/env bash
# Builds the page and the desktop shell and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the editor needs one." >&2
  echo "Start it from a desktop session, or under a virtual display: xvfb-run -a make run" >&2
  exit 1
fi
bash scripts/install-deps.sh
bash scripts/build-page.sh
bash scripts/build-native.sh
exec build/native/src/app/lumivex-nivo
