# A command the clock starts: the terminal is handed over in the last
# milliseconds before its minute, so that the command starts at once. The
# clock runs slower here (20 or 40 times), so that those milliseconds can be
# watched and typed into.
source "$(dirname "$0")/lib.sh" "$@"

tt_write_crlf QVTAKT.TKT <<'TKT'
12:01,stty -g >modes && echo ran >>runs
12:05,echo later
TKT

# The clock at TIME (a second before a minute), running RATE times as fast
# as the real one.
slow_start() {
    tt_parse_start -t "$1" || return 1
    RATE=$2
    STARTED=$(date +%s.%N)
    tt_launch env FAKETIME_DONT_RESET=1 faketime -f "@$TT_S_TIME x$RATE" "$TT_BIN"
}

# Until the scheduler's screen is left, polled every 5 ms from shortly
# before the minute; up to 80 s.
wait_left() {
    local coarse
    coarse=$(awk -v s="$STARTED" -v r="$RATE" -v n="$(date +%s.%N)" 'BEGIN { print s + 0.9 / r - n }')
    [[ $coarse == -* ]] || sleep "$coarse"
    local end=$((SECONDS + 80))
    while [ "$(tt_alternate)" = 1 ]; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.005
    done
}

bar_row() { tt_attr "$1" 3; }
screen_back() { [ "$(tt_alternate)" = 1 ]; }

slow_start '2026-12-22 12:00:59' 0.05
tt_wait_row 24 '0:00:0' || tt_fail_now 'no screen'
wait_left || tt_fail_now 'the screen was never left'
tt_expect 'left before the command ran' "$(tt_file runs 2>/dev/null)" ''
tt_expect 'the terminal cleared for the command' "$(tt_screen | tr -d ' \n')" ''
tt_poll 30 test -s "$TT_DIR/runs" || tt_fail_now 'the command did not run'
tt_expect 'the command runs in the modes found at start' "$(tt_file modes)" \
    "$(cat "$TT_STTY_BEFORE")"
tt_poll 20 screen_back || tt_fail_now 'the screen did not come back'
tt_wait_row 19 '    0 stty -g' 20 || tt_fail_now 'no status after the command'
tt_keys Escape
tt_wait_exit 30 || tt_fail_now 'no end on Esc'
tt_expect 'ran once' "$(tt_file runs)" 'ran'
tt_stty_kept || tt_fail 'terminal modes changed'

# A key typed while the terminal waits for the command is the scheduler's:
# the screen comes back with the key taken, and the command still runs.
rm -f "$TT_DIR/runs"
slow_start '2026-12-22 12:00:59' 0.025
tt_wait_row 24 '0:00:0' || tt_fail_now 'no screen'
tt_expect 'the bar on the first task' "$(bar_row 4) $(bar_row 5)" '70 1F'
wait_left || tt_fail_now 'the screen was never left'
tmux_ send-keys -t tt Down
tt_poll 20 screen_back || tt_fail_now 'the key did not bring the screen back'
tt_expect 'no command yet' "$(tt_file runs 2>/dev/null)" ''
tt_poll 60 test -s "$TT_DIR/runs" || tt_fail_now 'the command did not run'
tt_poll 20 screen_back || tt_fail_now 'the screen did not come back'
tt_wait_row 19 '    0 stty -g' 20 || tt_fail_now 'no status after the command'
tt_expect 'the key moved the bar' "$(bar_row 4) $(bar_row 5)" '1F 70'
tt_keys Escape
tt_wait_exit 30 || tt_fail_now 'no end on Esc'
tt_expect 'ran once' "$(tt_file runs)" 'ran'
tt_stty_kept || tt_fail 'terminal modes changed'
tt_finish
