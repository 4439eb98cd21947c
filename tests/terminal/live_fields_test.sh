# The live fields on a real terminal: the clock at row 5 follows the faked
# time, the saver countdown at row 11 counts down and the elapsed time in the
# bottom line counts up, once a second, without touching the task list.
source "$(dirname "$0")/lib.sh" "$@"

tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,echo never
TKT

field_is() { [ "$(tt_cells "$1" "$2" "${#3}")" = "$3" ]; }

tt_start -t '2026-03-14 09:59:57' SS120
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_poll 5 field_is 5 66 ' 9:59:58' || tt_fail 'the clock shows the start time'
tt_poll 5 field_is 5 66 '10:00:01' || tt_fail 'the clock follows the time past the hour'
tt_expect 'clock cells' "$(tt_cells 5 65 10)" ' 10:00:01 '
tt_expect 'clock attributes' "$(tt_attr 5 66 8)" '1F 1F 1F 1F 1F 1F 1F 1F'

# The countdown and the elapsed time step in the same tick: their sum stays
# the saver's 120 seconds until a key restarts the countdown.
read_counters() {
    local screen
    screen=$(tt_screen)
    mapfile -t rows <<<"$screen"
    # A screen being repainted (after a stop, say) may be blank for a moment.
    [ "${#rows[@]}" -ge 25 ] || return 1
    countdown=${rows[11]:66:5}
    elapsed=${rows[24]:70:8}
}
seconds_of() { echo $((10#${1:1:1} * 3600 + 10#${1:3:2} * 60 + 10#${1:6:2})); }
read_counters
tt_expect_match 'elapsed time format' "$elapsed" '^ 0:00:[0-9][0-9]$'
tt_expect 'countdown plus elapsed time' $((countdown + $(seconds_of "$elapsed"))) 120
before=$elapsed
elapsed_moved() { read_counters; [ "$elapsed" != "$before" ]; }
tt_poll 3 elapsed_moved || tt_fail 'the elapsed time counts'
tt_expect 'one second more' $(($(seconds_of "$elapsed") - $(seconds_of "$before"))) 1
tt_expect 'countdown plus elapsed time a second later' \
    $((countdown + $(seconds_of "$elapsed"))) 120
tt_expect 'countdown attributes' "$(tt_attr 11 66 5)" '1F 1F 1F 1F 1F'
tt_expect 'elapsed-time attributes' "$(tt_attr 24 70 8)" '4E 4E 4E 4E 4E 4E 4E 4E'
tt_expect 'the task list is untouched' "$(tt_cells 4 3 18)" '23:00:00 echo neve'
tt_expect 'the cursor stays hidden' "$(tt_cursor | cut -d' ' -f1)" hidden

# A key restarts the countdown; the clock goes on.
countdown_from_120() { [ "$(tt_cells 11 66 5)" -ge 118 ] 2>/dev/null; }
tt_keys Down
tt_poll 5 countdown_from_120 || tt_fail 'a key restarts the countdown' "$(tt_cells 11 66 5)"

# Stopped for ten seconds, the program sees the seconds digit change once:
# both counters still follow the clock, not the changes they saw.
pid=$(tt_wrapped_pid) || tt_fail_now 'no process id'
tt_poll 5 read_counters || tt_fail_now 'no screen to read'
count_before=$countdown elapsed_before=$(seconds_of "$elapsed")
kill -STOP "$pid"
sleep 10
kill -CONT "$pid"
caught_up() { read_counters && [ $(($(seconds_of "$elapsed") - elapsed_before)) -ge 10 ]; }
tt_poll 5 caught_up || tt_fail 'the elapsed time fell behind the stop' "$elapsed"
passed=$(($(seconds_of "$elapsed") - elapsed_before))
[ "$passed" -le 12 ] || tt_fail "the elapsed time ran ahead: $passed s for a stop of 10"
tt_expect 'the countdown went down as far as the elapsed time went up' \
    $((count_before - countdown)) "$passed"

tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_expect 'exit status' "$TT_STATUS" 0
tt_finish
