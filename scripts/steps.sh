# Sourced by the build and test scripts: the steps they share. The calling
# script has changed to the top of the repository. TALV_JOBS limits the
# number of parallel build and test jobs (default: one per core).

talv_jobs=${TALV_JOBS:-$(nproc)}

# configure_and_build <preset> <build folder> <log> [cmake --build arguments...]
# Configures the folder with one of CMakePresets.json's configurations and
# builds it, the output kept in the log; on failure shows the log's end.
configure_and_build() {
    preset=$1 folder=$2 build_log=$3
    shift 3
    if cmake --preset "$preset" -B "$folder" >"$build_log" 2>&1 \
        && cmake --build "$folder" -j"$talv_jobs" "$@" >>"$build_log" 2>&1; then
        return 0
    fi
    tail -n 60 "$build_log"
    return 1
}

# run_ctest <build folder> <log> <show|keep> [ctest arguments...]
# Runs the folder's tests (as the test presets of CMakePresets.json do) with a
# window manager on the (virtual) display that on-test-display.sh gave the
# script, the output kept in the log and, with "show", shown as it comes.
# Fails when a test fails and when a JUCE assertion fired, even in a test
# that passed.
run_ctest() {
    folder=$1 test_log=$2 show=$3
    shift 3
    openbox >/dev/null 2>&1 &
    wm=$!
    (
        cd "$folder"
        if ctest --output-on-failure --no-tests=error -j"$talv_jobs" "$@"; then
            echo 0 >"$test_log.status"
        else
            echo 1 >"$test_log.status"
        fi
    ) 2>&1 | if [ "$show" = show ]; then tee "$test_log"; else cat >"$test_log"; fi
    kill "$wm" 2>/dev/null || true

    ctest_status=$(cat "$test_log.status")
    if grep -q "JUCE Assertion failure" "$test_log"; then
        echo "A JUCE assertion fired during the tests." >&2
        ctest_status=1
    fi
    return "$ctest_status"
}
