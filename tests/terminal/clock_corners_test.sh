# The corners of a long run, with the clock moved while the scheduler runs:
# the banner names the next run; the info panel's date follows the calendar;
# a task added inside its minute runs the next day; a date and minute never
# run twice; the terminal is handed over ahead of a minute only where a
# command starts in it (the pane's output is recorded, and its switches out
# of the screen counted).
source "$(dirname "$0")/lib.sh" "$@"

# Row 24 left of the elapsed time, trailing blanks dropped.
banner() { tt_cells 24 0 70 | sed 's/ *$//'; }
wait_banner() {
    tt_wait_row 24 "$1" || tt_fail "$2" "row 24: $(banner)"
}
HINT='Tab Verlauf  Esc Ende'

# The program's output from now on, and how often it left the screen.
record() {
    : >"$TT_DIR/out"
    tmux_ pipe-pane -o -t tt "cat >> $(printf %q "$TT_DIR/out")"
}
switches_out() { grep -aoF $'\e[?1049l' "$TT_DIR/out" | wc -l; }

expect_orderly_end() {
    tt_esc
    tt_wait_exit || tt_fail_now "$1: the program did not end"
    tt_expect "$1: exit status" "$TT_STATUS" 0
}

# --- The banner before and after runs, after the day's last; the date ---------
rm -f "$TT_DIR/ran"
tt_write QVTAKT.TKT <<'TKT'
12:00,echo noon >>ran
12:00,echo second of the minute
12:01,echo the day is over and done >>ran
TKT
tt_start_moving -e TZ=UTC -t '2026-12-31 11:59:55'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
wait_banner 'Nächste 12:00 echo noon >>ran' 'the banner before the run'
tt_expect 'the banner: the next run from column 1' "$(tt_cells 24 0 30)" ' Nächste 12:00 echo noon >>ran'
tt_expect 'the banner: the hint before the elapsed time' "$(tt_cells 24 30 40)" \
    "                 $HINT  "
tt_expect_match 'the banner: the elapsed time at 70' "$(tt_cells 24 70 10)" '^ 0:00:[0-9][0-9]  $'
tt_expect 'the banner in the bar attribute' "$(tt_attr 24 1) $(tt_attr 24 50)" '4E 4E'
tt_expect 'the date' "$(tt_cells 7 66 8)" '31.12.26'
tt_wait_runs 1 15 'the first run'
wait_banner 'Nächste 12:01 echo the day is over and done' 'the banner after a run'
tt_set_clock '2026-12-31 12:00:57'
tt_wait_runs 2 15 "the day's last run"
wait_banner 'Nächste 12:00 echo noon >>ran' "the banner after the day's last task"
tt_set_clock '2026-12-31 23:59:57'
tt_wait_row 7 '01.01.27' 15 || tt_fail 'the date did not change at midnight' "$(tt_row 7)"
tt_set_clock '2026-12-30 10:00:00'
tt_wait_row 7 '30.12.26' 15 || tt_fail 'the date did not follow the clock set back' "$(tt_row 7)"
tt_expect 'the banner: on the 30th 12:00 is still to run' "$(tt_cells 24 0 30)" \
    ' Nächste 12:00 echo noon >>ran'
expect_orderly_end 'banner'
tt_stop

# --- A task added inside its minute; set back there, no hand-over ahead -------
rm -f "$TT_DIR/ran"
tt_write QVTAKT.TKT <<'TKT'
12:05,echo later >>ran
TKT
tt_start_moving -e TZ=UTC -t '2026-06-01 12:00:30'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen for the edit'
tt_set_clock '2026-06-01 12:01:01'
tt_wait_clock '12:01:' 30
tt_write QVTAKT.TKT <<'TKT'
12:01,echo added >>ran
12:05,echo later >>ran
TKT
tt_wait_text 'echo added' 10 || tt_fail_now 'the script was not read again'
wait_banner 'Nächste 12:05 echo later' 'the banner after the re-read'
record
tt_set_clock '2026-06-01 11:58:30' # back 3 minutes: 12:01 is a repeated minute
tt_wait_clock '11:58:3' 30
tt_set_clock '2026-06-01 12:00:56'
tt_wait_clock '12:01:03' 30
tt_expect 'the added task does not run on its day' "$(tt_ran)" ''
tt_expect 'no hand-over ahead of the repeated minute' "$(switches_out)" 0
tt_expect 'the banner still names 12:05' "$(banner | grep -o 'Nächste.*>>ran')" \
    'Nächste 12:05 echo later >>ran'
tt_set_clock '2026-06-02 12:00:57'
tt_wait_runs 1 15 'the added task on the next day'
tt_expect 'the next day it runs' "$(tt_ran)" 'added'
expect_orderly_end 'edit'
tt_stop

# --- The autumn hour repeated: nothing runs there, nothing is handed over -------
rm -f "$TT_DIR/ran"
tt_write QVTAKT.TKT <<'TKT'
02:01,echo x >>ran
TKT
tt_start_moving -e TZ=Europe/Berlin -t '2026-10-25 00:59:50 UTC' # 02:59:50 CEST
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen in autumn'
tt_wait_clock ' 2:00:' 30 # 02:00 CET
record
tt_set_clock '2026-10-25 01:00:56 UTC' # 02:00:56 CET
tt_wait_clock ' 2:01:03' 30
tt_expect 'autumn: the repeated 02:01 does not run' "$(tt_ran)" ''
tt_expect 'autumn: no hand-over ahead of it' "$(switches_out)" 0
tt_expect 'autumn: the banner names the next day' "$(tt_cells 24 1 26)" 'Nächste 02:01 echo x >>ran'
expect_orderly_end 'autumn'
tt_stop

# --- Days back and forth: a date and minute run once ------------------------------
rm -f "$TT_DIR/ran"
tt_write QVTAKT.TKT <<'TKT'
10:00,date +%F >>ran
TKT
tt_start_moving -e TZ=UTC -t '2026-12-25 09:59:55'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen for the days'
tt_wait_runs 1 15 'the 25th'
tt_set_clock '2026-12-26 09:59:55'
tt_wait_runs 2 15 'the 26th'
record
tt_set_clock '2026-12-25 09:59:55'
tt_wait_clock '10:00:04' 30
tt_expect 'the 25th again runs nothing' "$(tt_ran)" '2026-12-25 2026-12-26'
tt_expect 'and hands nothing over' "$(switches_out)" 0
expect_orderly_end 'days'
tt_stop

# --- A LOGOFF task and the logoff time: the screen left as by Esc only ----------
rm -f "$TT_DIR/ran"
tt_write QVTAKT.TKT <<'TKT'
12:01,echo after the end >>ran
TKT
tt_start_moving -e TZ=UTC -t '2026-06-01 12:00:30'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen for the end by Esc'
record
expect_orderly_end 'Esc'
by_esc=$(switches_out)
tt_stop
for how in task time; do
    if [ "$how" = task ]; then
        tt_write QVTAKT.TKT <<'TKT'
12:01,LOGOFF
TKT
        tt_start_moving -e TZ=UTC -t '2026-06-01 12:00:50'
    else
        tt_write QVTAKT.TKT <<'TKT'
12:01,echo after the end >>ran
TKT
        tt_start_moving -e TZ=UTC -t '2026-06-01 12:00:50' LOG12:01
    fi
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now "no screen for the logoff $how"
    tt_expect "logoff $how: only the hint" "$(banner | sed 's/^ *//')" "$HINT"
    record
    tt_wait_exit 30 || tt_fail_now "logoff $how: no end"
    tt_expect "logoff $how: exit status" "$TT_STATUS" 0
    tt_expect "logoff $how: the screen left as by Esc, not ahead" "$(switches_out)" "$by_esc"
    tt_stop
done
tt_expect 'nothing ran after the logoff time' "$(tt_ran)" ''
tt_finish
