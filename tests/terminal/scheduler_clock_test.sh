# The clock runs the tasks: at their minute, not in the minute of the start,
# only the first of one minute; the log book holds exactly its lines; the
# logoff time and a LOGOFF task reached by the clock end the scheduler.
source "$(dirname "$0")/lib.sh" "$@"

# The log book's lines, each checked for its CR LF and shown without it.
log_lines() {
    local file=$TT_DIR/$1
    [ -f "$file" ] || return 0
    if [ "$(wc -l <"$file")" != "$(grep -c $'\r$' "$file")" ] ||
        [ -n "$(tail -c 1 "$file" | tr -d '\n')" ]; then
        echo 'LINE WITHOUT CR LF'
    fi
    sed 's/\r$//' "$file"
}
file_has() { [ -s "$TT_DIR/$1" ]; }

expect_orderly_end() {
    tt_wait_exit || tt_fail_now "$1: the program did not end"
    tt_expect "$1: exit status" "$TT_STATUS" 0
    tt_stty_kept || tt_fail "$1: terminal modes not restored"
}

# --- Tasks by the clock ---------------------------------------------------
tt_write_crlf QVTAKT.TKT <<'TKT'
; the first task lies in the minute of the start
10:00,echo start>>ran
10:01,echo second>>ran
10:01,echo first>>ran && exit 3
10:03,echo late>>ran
TKT
tt_start -t '2026-03-14 10:00:56' LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_wait_row 5 '10:00:5' || tt_fail 'the clock does not show the start minute'
file_has ran && tt_fail 'a task of the start minute ran' "$(tt_file ran)"
tt_poll 15 file_has ran || tt_fail_now 'the task did not run at its minute'
tt_wait_row 19 '  3 echo first>>ran ' || tt_fail 'status text of the run'
tt_expect 'status text cells' "$(tt_cells 19 5 20)" '  3 echo first>>ran '
sleep 2 # the second task of the minute would run on the next poll
tt_esc
expect_orderly_end 'clock'
tt_expect 'only the first task of the minute ran' "$(tt_file ran)" 'first'
mapfile -t log < <(log_lines QV.LOG)
tt_expect 'log book: number of lines' "${#log[@]}" 5
tt_expect_match 'log book: start line' "${log[0]-}" '^10:00:5[67] Start des Task Managers$'
tt_expect 'log book: start of the run' "${log[1]-}" \
    '10:01:00 Programmstart von <echo first>>ran && exit 3>'
tt_expect_match 'log book: end of the run' "${log[2]-}" \
    '^10:01:0[0-3] Programmende von <echo first>>ran && exit 3>\. Exit Status :   3$'
tt_expect_match 'log book: shutdown line' "${log[3]-}" '^10:01:0[0-9] Shutdown des Task Managers$'
tt_expect 'log book: empty line last' "${log[4]-missing}" ''
tt_stop

# --- The logoff time --------------------------------------------------------
rm -f "$TT_DIR/QV.LOG" "$TT_DIR/ran"
tt_start -t '2026-03-14 10:00:58' LQV.LOG LOG10:01
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen before the logoff time'
expect_orderly_end 'logoff time'
mapfile -t log < <(log_lines QV.LOG)
tt_expect 'logoff time: number of lines' "${#log[@]}" 3
tt_expect_match 'logoff time: start line' "${log[0]-}" '^10:00:5[89] Start des Task Managers$'
tt_expect_match 'logoff time: shutdown at the logoff minute' "${log[1]-}" \
    '^10:01:0[01] Shutdown des Task Managers$'
tt_expect 'logoff time: empty line' "${log[2]-missing}" ''
file_has ran && tt_fail 'logoff time: a task ran'
tt_stop

# --- A LOGOFF task reached by the clock ---------------------------------------
rm -f "$TT_DIR/QV.LOG"
tt_write QVTAKT.TKT <<'TKT'
10:01,echo after>>ran
10:01,LOGOFF
TKT
tt_start -t '2026-03-14 10:00:58' LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen before the LOGOFF task'
expect_orderly_end 'LOGOFF by the clock'
mapfile -t log < <(log_lines QV.LOG)
tt_expect 'LOGOFF by the clock: number of lines' "${#log[@]}" 3
tt_expect_match 'LOGOFF by the clock: shutdown line' "${log[1]-}" \
    '^10:01:0[01] Shutdown des Task Managers$'
tt_expect 'LOGOFF by the clock: empty line' "${log[2]-missing}" ''
file_has ran && tt_fail 'LOGOFF by the clock: the next task of the minute ran'
tt_finish
