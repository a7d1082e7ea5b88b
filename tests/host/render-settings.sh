#!/bin/sh
# Renders through the host tool with settings given as plain values and checks
# what the plug-in then reports: each parameter's own text shows the value
# asked for. An unknown ID, a value outside a parameter's range and a value
# that is no number are refused with exit status 2.
. "$(dirname "$0")/check-steps.sh"

"$host" render "$bundle" "$work/set.wav" \
    driveKnob=0.8 driveTypeKnob=1 lpKnob=12000 intrimKnob=-3.5 drymixKnob=40 ultraButton=1 LPHPButton=1 \
    >"$work/set.log" 2>&1
status=$?
cat "$work/set.log"
[ "$status" -eq 0 ] || fail "render with settings exited with $status"
[ -s "$work/set.wav" ] || fail "no file rendered"

# "Set <id> (<name>) to <text the plug-in shows> (asked <value>)": numbers must
# match the value asked for, switches must show their on state.
for id in driveKnob driveTypeKnob lpKnob intrimKnob drymixKnob ultraButton LPHPButton; do
    line=$(grep "^Set $id " "$work/set.log")
    [ -n "$line" ] || { fail "$id was not reported"; continue; }
    shown=$(echo "$line" | sed -n 's/.*) to \(.*\) (asked \(.*\))$/\1/p')
    asked=$(echo "$line" | sed -n 's/.*) to \(.*\) (asked \(.*\))$/\2/p')
    case "$shown" in
        On|on|1|1.0*) [ "$asked" = 1 ] || fail "$id shows $shown for $asked" ;;
        *) awk -v s="$shown" -v a="$asked" 'BEGIN { d = s - a; if (d < 0) d = -d; exit !(d < 1e-6 && s != "") }' \
               || fail "$id shows $shown, asked $asked" ;;
    esac
done

for setting in noSuchKnob=1 driveKnob=1.5 lpKnob=100 driveTypeKnob=4 ultraButton=2 driveKnob=loud; do
    "$host" render "$bundle" "$work/refused.wav" "$setting" >"$work/refused.log" 2>&1
    status=$?
    if [ "$status" -ne 2 ]; then
        fail "$setting: exit status $status, not 2"
        cat "$work/refused.log"
    else
        echo "ok    $setting refused: $(tail -n 1 "$work/refused.log")"
    fi
done

finish
