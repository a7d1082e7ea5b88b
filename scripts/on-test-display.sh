# Sourced by the test scripts before they do anything else: installs what is
# missing, then runs the calling script again, with its arguments, on a
# virtual display (the editor tests and jalv open windows).
if [ -z "${TALV_TEST_DISPLAY:-}" ]; then
    sh scripts/install-deps.sh
    export TALV_TEST_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1920x1200x24" sh "$0" "$@"
fi
