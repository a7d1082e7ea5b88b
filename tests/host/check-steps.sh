# Sourced by the host tool's check scripts, called as <script> <host tool> <bundle>:
# a scratch folder removed at exit, a count of failures, and the closing line.
set -u
host=$1
bundle=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

# Prints the outcome and exits non-zero when a check failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failed"
        exit 1
    fi
    echo "PASSED"
}
