#!/usr/bin/env bash
# Configures and builds the native shell with its tests in build/native, warnings as errors
# (needs dist/ built). Extra arguments go to the configure step, e.g. -DCMAKE_BUILD_TYPE=Debug.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DLUMIVEX_WERROR=ON "$@" >/dev/null
cmake --build build/native -j "$(nproc)"
