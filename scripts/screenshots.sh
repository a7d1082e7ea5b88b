#!/bin/sh
# Renders the README's screenshots of the editor into docs/ (smallest,
# opening and full size, and the meters with a level), on a virtual display.
set -eu
cd "$(dirname "$0")/.."

. scripts/on-test-display.sh

# The tests preset's build; TALV_TEST_BUILD_DIR names another folder than build-tests.
build=${TALV_TEST_BUILD_DIR:-build-tests}
cmake --preset tests -B "$build"
cmake --build "$build" --target talv_screenshots -j"${TALV_JOBS:-$(nproc)}"
"$build/tools/screenshots/talv_screenshots" docs
