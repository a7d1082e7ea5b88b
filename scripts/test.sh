#!/bin/sh
# Installs what is missing, builds the plug-in, the tests and the host check,
# and runs every test. Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."

. scripts/on-test-display.sh

build=${TALV_TEST_BUILD_DIR:-build-tests}
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALV_LOG_ASSERTIONS=ON
cmake --build "$build" -j"$(nproc)" >"$log/build.log" 2>&1 || { tail -n 60 "$log/build.log"; exit 1; }
echo "Built."

# Debian's JUCE falls back to a relative LV2 URI unless the project defines it.
if grep -q "using default LV2URI" "$log/build.log"; then
    echo "The build used JUCE's default LV2 URI: the plug-in's URI is not defined." >&2
    exit 1
fi

# The project's own files build without warnings.
if grep -E "(^|/)(engine|editor|tests|bench)/[^ :]+:[0-9]+:[0-9]+: warning" "$log/build.log"; then
    echo "The project's own code compiled with warnings." >&2
    exit 1
fi

openbox >/dev/null 2>&1 &
wm=$!
(
    cd "$build"
    if ctest -j"$(nproc)" --output-on-failure --timeout 300; then echo 0 >"$log/ctest.rc"; else echo 1 >"$log/ctest.rc"; fi
) 2>&1 | tee "$log/test.log"
kill "$wm" 2>/dev/null || true

status=$(cat "$log/ctest.rc")
if grep -q "JUCE Assertion failure" "$log/test.log"; then
    echo "A JUCE assertion fired during the tests." >&2
    status=1
fi
exit "$status"
