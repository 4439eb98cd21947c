# Days and clock changes while the scheduler runs: a task runs every day,
# not in the minute of the start; in Europe/Berlin the spring hour's task
# runs right after the change and the autumn hour runs nothing twice; steps
# of the clock ahead and back, by minutes and by hours.
source "$(dirname "$0")/lib.sh" "$@"


expect_orderly_end() {
    tt_esc
    tt_wait_exit || tt_fail_now "$1: the program did not end"
    tt_expect "$1: exit status" "$TT_STATUS" 0
}

# --- Every day; the start minute only on the start day ------------------------
tt_write QVTAKT.TKT <<'TKT'
12:00,date '+%F %R' >>ran
TKT
tt_start_moving -e TZ=Europe/Berlin -t '2026-06-01 12:00:20'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_wait_clock '12:00:23'
tt_expect 'the start minute does not run' "$(tt_ran)" ''
tt_set_clock '2026-06-02 11:59:58'
tt_wait_runs 1 10 'the next day'
tt_set_clock '2026-06-03 11:59:58'
tt_wait_runs 2 10 'the day after'
tt_expect 'once each day' "$(tt_ran)" '2026-06-02 12:00 2026-06-03 12:00'
expect_orderly_end 'days'
tt_stop

# The two tasks around the hour that the changes of Europe/Berlin move.
berlin_tasks() {
    rm -f "$TT_DIR/ran"
    tt_write QVTAKT.TKT <<'TKT'
02:30,echo "02:30 at $(date +%R%Z)" >>ran
03:00,echo "03:00 at $(date +%R%Z)" >>ran
TKT
}

# --- Spring in Europe/Berlin: 02:00 CET is 03:00 CEST ----------------------------
berlin_tasks
tt_start_moving -e TZ=Europe/Berlin -t '2026-03-29 01:59:56'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen in spring'
tt_wait_runs 2 15 'spring: the tasks of the change'
tt_expect 'spring: the skipped task first, right after the change, then the minute reached' \
    "$(tt_ran)" '02:30 at 03:00CEST 03:00 at 03:00CEST'
expect_orderly_end 'spring'
tt_stop

# --- Autumn in Europe/Berlin: 03:00 CEST is 02:00 CET ----------------------------
berlin_tasks
tt_start_moving -e TZ=Europe/Berlin -t '2026-10-25 00:29:57 UTC'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen in autumn'
tt_wait_runs 1 10 'autumn: 02:30 in summer time'
tt_set_clock '2026-10-25 00:59:57 UTC' # 02:59:57 CEST, then the clock goes back
tt_wait_clock ' 2:00:0'
tt_set_clock '2026-10-25 01:29:57 UTC' # 02:29:57 CET
tt_wait_clock ' 2:30:03'
tt_expect 'autumn: the repeated 02:30 does not run again' "$(tt_ran)" '02:30 at 02:30CEST'
tt_set_clock '2026-10-25 01:59:57 UTC' # 02:59:57 CET
tt_wait_runs 2 10 'autumn: 03:00 in winter time'
tt_expect 'autumn: each once' "$(tt_ran)" '02:30 at 02:30CEST 03:00 at 03:00CET'
expect_orderly_end 'autumn'
tt_stop

# --- Steps of the clock -------------------------------------------------------
rm -f "$TT_DIR/ran"
tt_write QVTAKT.TKT <<'TKT'
12:03,echo "a $(date +%R)" >>ran
12:05,echo "b $(date +%R)" >>ran
14:00,echo "c $(date +%R)" >>ran
16:30,echo "d $(date +%R)" >>ran
TKT
tt_start_moving -e TZ=UTC -t '2026-06-01 12:02:57'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen for the steps'
tt_wait_runs 1 10 'steps: the first task'
tt_set_clock '2026-06-01 12:07:30' # ahead by minutes: 12:05 was skipped
tt_wait_runs 2 10 'ahead by minutes: the skipped task runs after the step'
tt_set_clock '2026-06-01 12:04:58' # back by minutes
tt_wait_clock '12:05:03'
tt_set_clock '2026-06-01 16:29:58' # ahead by hours: nothing caught up
tt_wait_runs 3 10 'ahead by hours: the task of the new time'
tt_set_clock '2026-06-01 12:04:58' # back by hours: nothing twice on one day
tt_wait_clock '12:05:03'
tt_expect 'the steps: each task once, 14:00 never' "$(tt_ran)" 'a 12:03 b 12:07 d 16:30'
expect_orderly_end 'steps'
tt_finish
