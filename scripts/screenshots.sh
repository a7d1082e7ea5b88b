#!/bin/sh
# Renders the README's screenshots of the editor into docs/ (smallest,
# opening and full size, and the meters with a level), on a virtual display.
set -eu
cd "$(dirname "$0")/.."

. scripts/on-test-display.sh

build=${TALV_TEST_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target talv_screenshots -j"$(nproc)"
"$build/tools/screenshots/talv_screenshots" docs
