#!/bin/sh
# The host tool loads the LV2 plug-in that the bundle's manifest.ttl declares.
# A copy of the bundle without a manifest, and one whose manifest declares no
# plug-in, are refused with a message that says so (never another plug-in of
# the system's LV2 folder in their place).
. "$(dirname "$0")/check-steps.sh"

expect_refusal() {   # folder, text the message must hold
    "$host" check "$1/TALV.lv2" >"$work/out.log" 2>&1
    status=$?
    if [ "$status" -eq 0 ] || ! grep -q "$2" "$work/out.log" || grep -q "^Loaded" "$work/out.log"; then
        fail "$1: exit status $status"
        cat "$work/out.log"
    else
        echo "ok    $(head -n 1 "$work/out.log")"
    fi
}

mkdir -p "$work/no-manifest" "$work/no-plugin"
cp -r "$bundle" "$work/no-manifest/"
cp -r "$bundle" "$work/no-plugin/"
rm "$work/no-manifest/TALV.lv2/manifest.ttl"
sed -i 's/a lv2:Plugin/a lv2:Resource/' "$work/no-plugin/TALV.lv2/manifest.ttl"

expect_refusal "$work/no-manifest" "has no manifest"
expect_refusal "$work/no-plugin" "declares no LV2 plug-in"

finish
