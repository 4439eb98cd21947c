# Caught up back to back: when local time moves ahead (the spring night, a
# clock set ahead by less than 3 hours), the first task of each skipped
# minute runs right after the change, in time order, each as soon as the one
# before it has ended, and then the task of the minute reached; the journal
# calls them caught up.
source "$(dirname "$0")/lib.sh" "$@"

journal_path() { echo "$STATE_DIRECTORY/$(realpath -m "$TT_DIR/QVTAKT.TKT" | tr / %).runs"; }

{
    for m in $(seq 0 19); do printf '02:%02d,echo %02d>>ran\n' "$m" "$m"; done
    echo '03:00,echo reached>>ran'
} | tt_write QVTAKT.TKT

# Europe/Berlin, 29 March 2026: 02:00 CET is 03:00 CEST.
tt_start -e TZ=Europe/Berlin -t '2026-03-29 01:59:56'
tt_wait_row 4 '02:00:00 echo 00>>ran' || tt_fail_now 'no task list'
tt_wait_runs 21 40 'the skipped minutes and the minute reached did not all run'
tt_expect 'in time order, each once, then the minute reached' "$(tt_ran)" \
    "$(seq -f '%02g' 0 19 | tr '\n' ' ')reached"
tt_poll 5 test "$(grep -c $'\tcaught\t' "$(journal_path)")" = 20 ||
    tt_fail 'the journal: twenty caught up' "$(cat "$(journal_path)")"
tt_expect_match 'the journal: the minute reached by the clock, last' \
    "$(grep -v $'\tstart\t' "$(journal_path)" | tail -n 1)" \
    $'^2026-03-29T03:00:0[0-9]\\+02:00\tclock\t0\t[0-9.]+\techo reached>>ran$'
# One a second would take twenty seconds; back to back they share a few.
first=$(grep $'\tcaught\t' "$(journal_path)" | head -n 1 | cut -c18-19)
last=$(grep $'\tclock\t' "$(journal_path)" | tail -n 1 | cut -c18-19)
[ $((10#$last - 10#$first)) -le 5 ] ||
    tt_fail 'back to back, not one a second' "first at :$first, the minute reached at :$last"
tt_esc
tt_wait_exit || tt_fail 'the scheduler did not end'
tt_finish
