# Tasks for days of the week in the real program: the list shows their days,
# a Friday runs the weekdays' task and not the weekend's, the Saturday the
# other way round; CHECK and PLAN print the days, without a terminal.
source "$(dirname "$0")/lib.sh" "$@"

tt_write QVTAKT.TKT <<'TKT'
Sa/So 12:00,echo weekend >>ran
Mo-Fr 12:00,echo work >>ran
Di 12:01,echo tuesday >>ran
TKT

# --- Running: a Friday, then a Saturday ---------------------------------------
tt_start_moving -e TZ=Europe/Berlin -t '2027-01-08 11:59:50'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_wait_text '12:00:00 Sa/So echo weekend >>ran' || tt_fail 'the list shows no days'
tt_expect 'the list: the weekdays' "$(tt_wait_text '12:00:00 Mo-Fr echo work >>ran' 1 && echo shown)" \
    shown
tt_expect 'the banner names the task of the day' "$(tt_cells 24 0 30)" ' Nächste 12:00 echo work >>ran'
tt_wait_runs 1 20 'the Friday'
tt_expect 'on Friday the weekdays task' "$(tt_ran)" 'work'
tt_set_clock '2027-01-09 11:59:55'
tt_wait_runs 2 20 'the Saturday'
tt_set_clock '2027-01-09 12:01:30'
tt_wait_clock '12:01:3'
tt_expect 'on Saturday the weekend task, never the Tuesday one' "$(tt_ran)" 'work weekend'
tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_stop

# --- CHECK and PLAN --------------------------------------------------------------
run_plain() {
    (cd "$TT_DIR" && FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=Europe/Berlin \
        faketime -f '@2027-01-08 11:00:00' "$TT_BIN" "$@" </dev/null >"$TT_DIR/.out" 2>"$TT_DIR/.err")
    PLAIN_STATUS=$?
}
run_plain CHECK
tt_expect 'CHECK: status' "$PLAIN_STATUS" 0
tt_expect 'CHECK: the days after the time' "$(cat "$TT_DIR/.out")" \
    "12:00:00 Sa/So echo weekend >>ran
12:00:00 Mo-Fr echo work >>ran
12:01:00 Di echo tuesday >>ran"
run_plain PLAN5
tt_expect 'PLAN: status' "$PLAIN_STATUS" 0
tt_expect 'PLAN: standard error' "$(cat "$TT_DIR/.err")" ''
tt_expect 'PLAN: the next runs' "$(cat "$TT_DIR/.out")" \
    "2027-01-08 Fr 12:00 echo work >>ran
2027-01-09 Sa 12:00 echo weekend >>ran
2027-01-10 So 12:00 echo weekend >>ran
2027-01-11 Mo 12:00 echo work >>ran
2027-01-12 Di 12:00 echo work >>ran"
run_plain PLAN3 LOG11:30
tt_expect 'PLAN: the logoff time ends it' "$(cat "$TT_DIR/.out")" '2027-01-08 Fr 11:30 LOGOFF'
[ -e "$TT_DIR/.out" ] && [ "$(tt_ran)" = 'work weekend' ] || tt_fail 'CHECK or PLAN ran a command'
tt_finish
