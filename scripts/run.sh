#!/usr/bin/env bash
# Builds the page and the desktop shell and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-page.sh
echo "The desktop shell is not built yet; serving the page instead."
exec npx vite preview --host 127.0.0.1
