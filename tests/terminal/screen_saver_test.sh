# The screen saver: with SS3 the screen goes blank three seconds after the
# last key, and the next key brings it back as it was, the fields running on.
source "$(dirname "$0")/lib.sh" "$@"

tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,echo one
23:30,echo two
TKT

blank_screen() {
    [ -z "$(tt_screen | tr -d ' \n')" ] || return 1
    [ "$(tt_attr 0 0)" = 0F ] && [ "$(tt_attr 24 79)" = 0F ] && [ "$(tt_attr 12 40)" = 0F ]
}
field_is() { [ "$(tt_cells "$1" "$2" "${#3}")" = "$3" ]; }

tt_start -t '2026-03-14 10:00:00' SS3
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_poll 5 field_is 11 66 '    1' || tt_fail 'the countdown from 3'
before_rows=$(tt_screen | sed -n '1,5p;7,11p;13,24p')
before_attrs=$(tt_attrs 4; tt_attrs 0)

tt_poll 6 blank_screen || tt_fail_now 'the screen does not blank after 3 seconds'
sleep 1.5
blank_screen || tt_fail 'nothing draws on the blank screen'

tt_keys Down
tt_wait_text 'QV TAKT Version 1.0' 5 || tt_fail_now 'a key does not bring the screen back'
tt_expect 'the screen as it was' "$(tt_screen | sed -n '1,5p;7,11p;13,24p')" "$before_rows"
tt_expect 'its attributes' "$(tt_attrs 4; tt_attrs 0)" "$before_attrs"
tt_poll 3 field_is 11 66 '    3' || tt_fail 'the countdown starts again from 3'
clock_ran_on() { [[ $(tt_cells 5 66 8) =~ ^10:00:(0[5-9]|1[0-9])$ ]]; }
tt_poll 3 clock_ran_on || tt_fail 'the clock runs on' "$(tt_cells 5 66 8)"

# The key that woke the screen moved nothing.
tt_expect 'bar still on the first item' "$(tt_attr 4 3)" 70

# Blank again, then Esc ends the scheduler from the blank screen.
tt_poll 6 blank_screen || tt_fail 'the screen blanks again'
tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc from the blank screen'
tt_expect 'exit status' "$TT_STATUS" 0
tt_finish
