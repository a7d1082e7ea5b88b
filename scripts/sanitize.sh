#!/bin/sh
# Builds the test suite under the sanitizers and runs it:
#   address  AddressSanitizer + UndefinedBehaviorSanitizer, the whole suite
#   thread   ThreadSanitizer, the tests that run several threads at once
# Usage: scripts/sanitize.sh [address|thread|all]   (default: all)
# Exits non-zero on any finding, failed test or JUCE assertion.
# Build folders: build-asan and build-tsan (the presets asan and tsan).
set -eu
cd "$(dirname "$0")/.."

. scripts/on-test-display.sh
. scripts/steps.sh

which=${1:-all}
case "$which" in
    address|thread|all) ;;
    *) echo "usage: $0 [address|thread|all]" >&2; exit 2 ;;
esac

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT

# The sanitizers' reports go to standard error; these options make every
# finding fatal, so a test with one fails.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:history_size=4"

build_and_test() {   # preset [ctest arguments...]
    preset=$1
    shift
    started=$(date +%s)
    configure_and_build "$preset" "build-$preset" "$log/build-$preset.log" --target talv_tests || return 1
    echo "$preset: built in $(( $(date +%s) - started )) s."

    status=0
    run_ctest "build-$preset" "$log/test-$preset.log" keep --timeout 600 "$@" || status=1

    # A finding fails its test, but a sanitizer may also report while a
    # process exits, after the test has passed: look for every kind of report.
    if grep -E -q "ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer|ThreadSanitizer: reported" "$log/test-$preset.log"; then
        echo "$preset: the sanitizer reported a fault." >&2
        status=1
    fi
    if [ "$status" -ne 0 ]; then
        # The failing tests' output, with the sanitizers' reports in it.
        cat "$log/test-$preset.log"
    else
        grep -E "tests passed|did not run|Skipped|Total Test time" "$log/test-$preset.log" || true
    fi
    echo "$preset: finished in $(( $(date +%s) - started )) s."
    return "$status"
}

failed=0
case "$which" in address|all) build_and_test asan || failed=1 ;; esac
# ThreadSanitizer runs the tests that run several threads at once: the only
# ones worth its slow-down.
case "$which" in thread|all) build_and_test tsan -R 'ThreadStress|EditorSwitches' || failed=1 ;; esac
exit "$failed"
