#!/usr/bin/env bash
# Builds the page into dist/, only when one of its sources changed since the last build.
set -euo pipefail
cd "$(dirname "$0")/.."

stamp=build/page.stamp
sources=(web index.html vite.config.js package.json package-lock.json)
[ -d public ] && sources+=(public)

# A removed file shows as a newer folder, so `-newer` over folders and files sees every change.
if [ -f "$stamp" ] && [ -f dist/index.html ] &&
  [ -z "$(find "${sources[@]}" -newer "$stamp" -print -quit)" ]; then
  exit 0
fi

mkdir -p build
# Stamped before the build starts, so an edit made while it runs still counts as a change.
touch "$stamp.new"
npx vite build --logLevel warn
mv "$stamp.new" "$stamp"
