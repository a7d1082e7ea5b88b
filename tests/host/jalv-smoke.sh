#!/bin/sh
# Loads the LV2 bundle in Debian's jalv (GTK 3 UI) against a dummy JACK server
# and checks that the plug-in runs and its window appears. Needs a display.
set -u
bundle=$1
uri=$2

command -v jalv.gtk3 >/dev/null || { echo "jalv.gtk3 is not installed"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 1; }

work=$(mktemp -d)
jack_pid=""
jalv_pid=""
# Stops jalv and the JACK server, forcibly when they do not end within 5 s.
cleanup() {
    for pid in $jalv_pid $jack_pid; do kill "$pid" 2>/dev/null; done
    for _ in $(seq 1 50); do
        alive=""
        for pid in $jalv_pid $jack_pid; do kill -0 "$pid" 2>/dev/null && alive=yes; done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    for pid in $jalv_pid $jack_pid; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/lv2"
cp -r "$bundle" "$work/lv2/"
export HOME="$work" LV2_PATH="$work/lv2" JACK_DEFAULT_SERVER="talv-smoke" JACK_NO_AUDIO_RESERVATION=1

# A JACK server that was killed leaves its entry in JACK's shared registry, and
# the registry holds only a few servers. With no JACK server running at all,
# stale entries of earlier runs are removed before starting.
if ! pgrep -x jackd >/dev/null 2>&1; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.*talv-smoke* 2>/dev/null
fi

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jack.log" 2>&1 &
jack_pid=$!
sleep 2

jalv.gtk3 "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

found=""
for _ in $(seq 1 30); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    if xwininfo -root -tree 2>/dev/null | grep -q 'TALV'; then found=yes; break; fi
    sleep 1
done

if [ -z "$found" ]; then
    echo "jalv did not show a TALV window"
    cat "$work/jalv.log"
    exit 1
fi

sleep 2
if ! kill -0 "$jalv_pid" 2>/dev/null; then
    echo "jalv exited after showing the window"
    cat "$work/jalv.log"
    exit 1
fi

echo "jalv shows the TALV window:"
xwininfo -root -tree | grep 'TALV' | head -n 3
exit 0
