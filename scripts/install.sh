#!/bin/sh
# Installs what is missing, builds TALV (VST3, LV2, Standalone) in release form,
# installs the VST3 and the LV2 into the user's plug-in folders, and renders a
# short generated test programme through the installed plug-in.
set -eu
cd "$(dirname "$0")/.."

sh scripts/install-deps.sh

# The preset "release": the plug-in's formats and the host tool, in build-release.
build=build-release
cmake --preset release
cmake --build --preset release -j"${TALV_JOBS:-$(nproc)}"

artefacts="$build/plugin/TALV_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/TALV.vst3" "$lv2_dir/TALV.lv2"
cp -r "$artefacts/VST3/TALV.vst3" "$vst3_dir/"
cp -r "$artefacts/LV2/TALV.lv2" "$lv2_dir/"
echo "Installed $vst3_dir/TALV.vst3"
echo "Installed $lv2_dir/TALV.lv2"
echo "Standalone application: $artefacts/Standalone/TALV"

# Render a test programme (sweep, chord, noise bursts) through the installed
# VST3, once as it opens and once driven harder (drive 0.8, drive type 1), to
# hear the drive stage. The host tool prints the value each setting shows.
host=$(find "$build/tests/host" -type f -name talv_host -perm -u+x | head -n 1)
out="$PWD/talv-demo"
mkdir -p "$out"
"$host" render "$vst3_dir/TALV.vst3" "$out/default.wav"
"$host" render "$vst3_dir/TALV.vst3" "$out/driven.wav" driveKnob=0.8 driveTypeKnob=1
echo "Listen to $out/default.wav and $out/driven.wav"

if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
    echo "Starting the Standalone TALV; close its window to finish."
    "$artefacts/Standalone/TALV"
fi
