#!/usr/bin/env bash
# Installs what is missing, builds TesseraMeridian (release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTM_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"
exec "$build/App/TesseraMeridian" "$@"
