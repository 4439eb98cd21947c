# The mouse on the real program: the terminal is asked for mouse reports
# while the list is shown and not while a command runs or after the end; a
# click moves the bar, a double click runs the task, the wheel moves the bar
# three rows a notch, a click beside the list does nothing and a click on
# the blank screen only brings it back. The reports are typed as the
# terminal would send them in the form the program asked for.
source "$(dirname "$0")/lib.sh" "$@"

mouse_flag() { tmux_ display-message -p -t tt '#{mouse_any_flag}'; }

# The bytes of one mouse event at screen ROW, COLUMN (from 0): BUTTON 0 the
# left button, 64 and 65 the wheel; RELEASE 1 for the release of the button;
# as hex for send-keys -H.
mouse_bytes() {
    local button=$1 row=$2 column=$3 release=${4:-0} bytes
    if [ "$(tmux_ display-message -p -t tt '#{mouse_sgr_flag}')" = 1 ]; then
        local final=M
        [ "$release" = 1 ] && final=m
        bytes=$(printf '\033[<%d;%d;%d%s' "$button" $((column + 1)) $((row + 1)) "$final")
    else
        [ "$release" = 1 ] && button=3
        bytes=$(printf "\\033[M\\$(printf %03o $((32 + button)))\\$(printf %03o $((33 + column)))\\$(printf %03o $((33 + row)))")
    fi
    printf '%s' "$bytes" | od -An -tx1
}
# shellcheck disable=SC2046
mouse_event() { tmux_ send-keys -t tt -H $(mouse_bytes "$@"); }
# Several events in one send, which the program gets in one read: each
# event's arguments as one word ("0 5 10 1").
# shellcheck disable=SC2046,SC2086
one_read() {
    local hex='' event
    for event in "$@"; do hex+=" $(mouse_bytes $event)"; done
    tmux_ send-keys -t tt -H $hex
}
click() {
    mouse_event 0 "$1" "$2"
    mouse_event 0 "$1" "$2" 1
}
wheel_down() { mouse_event 65 10 10; }
wheel_up() { mouse_event 64 10 10; }

bar_row() {
    local row
    for row in $(seq 4 17); do
        [ "$(tt_attr "$row" 3)" = 70 ] && {
            echo "$row"
            return
        }
    done
    echo none
}
wait_bar() { tt_poll 3 test "$(bar_row)" = "$1"; }

tt_write QVTAKT.TKT <<'TKT'
11:01,echo one
11:02,sleep 2 && echo two>>ran
11:03,echo three>>ran3
11:04,echo four
11:05,echo five
11:06,echo six
TKT
tt_start -t '2026-03-14 10:00:00' SS4
tt_wait_row 4 '11:01:00 echo one' || tt_fail_now 'no list'
tt_expect 'mouse reports asked for' "$(mouse_flag)" 1

click 6 20
wait_bar 6 || tt_fail 'a click did not move the bar to its row'
wheel_down
wait_bar 9 || tt_fail 'a notch of the wheel down: three rows'
wheel_up
wheel_up
wait_bar 4 || tt_fail 'two notches up stop at the first task'
click 12 20
click 8 60
sleep 0.3
tt_expect 'clicks below the list and beside it do nothing' "$(bar_row)" 4

# Every report of a read counts, in the order sent: two presses on two rows
# leave the bar on the later one.
one_read '0 7 20' '0 7 20 1' '0 9 20' '0 9 20 1'
wait_bar 9 || tt_fail "two presses in one read (rows 7, 9): the bar on $(bar_row)"
one_read '0 4 20' '0 4 20 1' '0 6 20' '0 6 20 1'
wait_bar 6 || tt_fail "two presses in one read (rows 4, 6): the bar on $(bar_row)"

click 5 10
click 5 10
tt_poll 3 test "$(mouse_flag)" = 0 || tt_fail 'mouse reports while the command runs'
tt_poll 6 test -s "$TT_DIR/ran" || tt_fail_now 'the double click did not run the task'
tt_wait_row 19 "  0 sleep 2 && echo " || tt_fail 'status text of the double click'
tt_poll 3 test "$(mouse_flag)" = 1 || tt_fail 'mouse reports not asked for again'

# A double click in one read (press, release, press, release) runs the task.
one_read '0 6 10' '0 6 10 1' '0 6 10' '0 6 10 1'
tt_poll 6 test -s "$TT_DIR/ran3" || tt_fail_now 'a double click in one read did not run the task'
tt_poll 3 test "$(mouse_flag)" = 1 || tt_fail 'mouse reports not asked for again'

# The screen saver blanks the screen after four idle seconds.
tt_wait_gone 'QV TAKT' 10 || tt_fail_now 'the screen did not go blank'
click 7 10
tt_wait_text 'QV TAKT Version 1.0' 3 || tt_fail 'a click did not bring the screen back'
sleep 0.3
tt_expect 'the click on the blank screen moved nothing' "$(bar_row)" 4
tt_expect 'the click on the blank screen ran nothing' "$(tt_file ran)" 'two'

tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_expect 'no mouse reports after the end' "$(mouse_flag)" 0
tt_stop

# A terminal whose description has SGR reports gets them asked for.
tt_start -t '2026-03-14 10:00:00' -T xterm-256color
tt_wait_row 4 '11:01:00 echo one' || tt_fail_now 'no list with xterm-256color'
tt_expect 'SGR reports asked for' "$(tmux_ display-message -p -t tt '#{mouse_sgr_flag}')" 1
click 8 30
wait_bar 8 || tt_fail 'an SGR click did not move the bar'
tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'no SGR reports after the end' "$(mouse_flag)" 0
tt_finish
