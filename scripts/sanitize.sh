#!/bin/sh
# Builds the test suite under the sanitizers and runs it:
#   address  AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite
#   thread   ThreadSanitizer, the tests that run several threads at once
# Usage: scripts/sanitize.sh [address|thread|all]   (default: all)
# Exits non-zero on any finding, failed test or JUCE assertion.
# Build folders: build-asan and build-tsan; TALV_JOBS limits parallel jobs.
set -eu
cd "$(dirname "$0")/.."

. scripts/on-test-display.sh

which=${1:-all}
jobs=${TALV_JOBS:-$(nproc)}
root=$(pwd)
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# Tests that run several threads at once: the only ones worth ThreadSanitizer's
# slow-down (ctest's regular expression over the test names).
thread_tests='ThreadStress|EditorSwitches'

# The sanitizers' reports go to standard error; these options make every
# finding fatal, so a test with one fails.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4"
[ -f tests/tsan.supp ] && TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$root/tests/tsan.supp"
[ -f tests/lsan.supp ] && export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

build_and_test() {   # name sanitizer ctest-arguments...
    name=$1 sanitizer=$2
    shift 2
    build=build-$name
    started=$(date +%s)

    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DTALV_SANITIZER="$sanitizer" -DTALV_LOG_ASSERTIONS=ON \
        -DTALV_BUILD_PLUGIN_FORMATS=OFF -DTALV_BUILD_BENCHMARKS=OFF -DTALV_BUILD_TESTS=ON >/dev/null
    cmake --build "$build" --target talv_tests -j"$jobs" >"$log/build-$name.log" 2>&1 \
        || { tail -n 60 "$log/build-$name.log"; return 1; }
    echo "$name: built in $(( $(date +%s) - started )) s."

    openbox >/dev/null 2>&1 &
    wm=$!
    (
        cd "$build"
        if ctest -j"$jobs" --output-on-failure --no-tests=error --timeout 600 "$@"; then echo 0 >"$log/ctest.rc"; else echo 1 >"$log/ctest.rc"; fi
    ) >"$log/test-$name.log" 2>&1
    kill "$wm" 2>/dev/null || true

    status=$(cat "$log/ctest.rc")
    # A finding fails its test, but a sanitizer may also report while a
    # process exits, after the test has passed: look for every kind of report.
    if grep -E -q "ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer|ThreadSanitizer: reported" "$log/test-$name.log"; then
        echo "$name: the sanitizer reported a fault." >&2
        status=1
    fi
    if grep -q "JUCE Assertion failure" "$log/test-$name.log"; then
        echo "$name: a JUCE assertion fired during the tests." >&2
        status=1
    fi
    if [ "$status" -ne 0 ]; then
        # The failing tests' output, with the sanitizers' reports in it.
        cat "$log/test-$name.log"
    else
        grep -E "tests passed|did not run|Skipped|Total Test time" "$log/test-$name.log" || true
    fi
    echo "$name: finished in $(( $(date +%s) - started )) s."
    return "$status"
}

status=0
case "$which" in
    address|all) build_and_test asan address || status=1 ;;
esac
case "$which" in
    thread|all) build_and_test tsan thread -R "$thread_tests" || status=1 ;;
esac
case "$which" in
    address|thread|all) ;;
    *) echo "usage: $0 [address|thread|all]" >&2; exit 2 ;;
esac
exit "$status"
