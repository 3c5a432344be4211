#!/usr/bin/env bash
# Builds everything and runs every test: page logic and browser tests, then the native tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-page.sh
npx vite build -c vite.test-pages.config.js --logLevel warn
node scripts/run-node-tests.js test
bash scripts/build-native.sh
(cd build/native && ctest --output-on-failure -j "$(nproc)")
