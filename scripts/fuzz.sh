#!/bin/sh
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehavior-
# Sanitizer) and runs each for a bounded time from its committed seed corpus.
# Usage: scripts/fuzz.sh [seconds-per-target] [target...]
#   CI runs it with the default of 25 s per target; a long run is, e.g.,
#   scripts/fuzz.sh 3600            (every target for an hour)
#   scripts/fuzz.sh 600 presets     (one target for ten minutes)
# Targets: state (setStateInformation), model (RT_LSTM::load_json),
# presets (the preset folder listing). Exits non-zero when a target finds a
# fault; the input that found it is kept in build-fuzz/findings/<target>/.
# New inputs collect in build-fuzz/corpus/<target>/; copy the interesting ones
# into tests/fuzz/corpus/<target>/ to keep them. TALV_JOBS limits build jobs.
# The build is the preset fuzz (clang).
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-25}
[ $# -gt 0 ] && shift
targets=${*:-state model presets}
build=build-fuzz

sh scripts/install-deps.sh
. scripts/steps.sh

started=$(date +%s)
fuzzers=""
for t in $targets; do fuzzers="$fuzzers talv_fuzz_$t"; done
# shellcheck disable=SC2086
mkdir -p "$build"
configure_and_build fuzz "$build" "$build/build.log" --target $fuzzers
echo "Fuzz targets built in $(( $(date +%s) - started )) s."

# Leaks count as faults too.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for t in $targets; do
    corpus=$build/corpus/$t
    findings=$build/findings/$t
    mkdir -p "$corpus" "$findings"
    dict=""
    [ -f "tests/fuzz/$t.dict" ] && dict="-dict=tests/fuzz/$t.dict"

    # New inputs go to the first folder; the committed seeds are only read.
    # A single input taking over 10 s counts as a hang; over 2 GB as a fault too.
    # shellcheck disable=SC2086
    if "$build/tests/fuzz/talv_fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=20000 \
           -print_final_stats=1 -artifact_prefix="$findings/" $dict \
           "$corpus" "tests/fuzz/corpus/$t" >"$build/fuzz-$t.log" 2>&1; then
        runs=$(grep -o "stat::number_of_executed_units: *[0-9]*" "$build/fuzz-$t.log" | grep -o "[0-9]*$" || echo "?")
        echo "fuzz $t: $runs runs in $seconds s, no finding."
    else
        echo "fuzz $t: FOUND A FAULT (input kept in $findings/):" >&2
        # From the report's first line on, without libFuzzer's progress lines.
        grep -v -E "^#[0-9]|NEW_FUNC|^INFO" "$build/fuzz-$t.log" \
            | sed -n '/ERROR\|Invariant broken\|runtime error\|ALARM/,$p' | head -n 80 >&2
        status=1
    fi
done
exit "$status"
