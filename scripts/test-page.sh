#!/usr/bin/env bash
# The page's tests: builds the browser tests' fixture pages, then runs every test file under
# test/ (and only those: the page scripts, launchers and helpers beside them are no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
npx vite build -c vite.test-pages.config.js --logLevel warn
node scripts/run-node-tests.js test
