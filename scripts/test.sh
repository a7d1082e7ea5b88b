#!/bin/sh
# Installs what is missing, builds the plug-in, the tests and the host check
# (the "tests" preset: project code with warnings as errors), and runs every
# test. Exits non-zero on any failure. TALV_TEST_BUILD_DIR names another build
# folder than build-tests.
set -eu
cd "$(dirname "$0")/.."

. scripts/on-test-display.sh
. scripts/steps.sh

build=${TALV_TEST_BUILD_DIR:-build-tests}
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

configure_and_build tests "$build" "$log/build.log"
echo "Built."

# Debian's JUCE falls back to a relative LV2 URI unless the project defines it.
if grep -q "using default LV2URI" "$log/build.log"; then
    echo "The build used JUCE's default LV2 URI: the plug-in's URI is not defined." >&2
    exit 1
fi

run_ctest "$build" "$log/test.log" show --timeout 300
