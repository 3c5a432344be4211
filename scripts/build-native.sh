#!/usr/bin/env bash
# Configures and builds the native shell and its tests in build/native (needs dist/ built).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$(nproc)"
