# The operator's keys: Enter runs the chosen task at once and the status
# text shows its exit status; Enter on LOGOFF ends the scheduler; Esc,
# Alt-X and Alt-F4 end it. Every end leaves the terminal as it was found.
source "$(dirname "$0")/lib.sh" "$@"

log_lines() { [ -f "$TT_DIR/$1" ] && sed 's/\r$//' "$TT_DIR/$1"; }
file_has() { [ -s "$TT_DIR/$1" ]; }

expect_orderly_end() {
    tt_wait_exit || tt_fail_now "$1: the program did not end"
    tt_expect "$1: exit status" "$TT_STATUS" 0
    tt_stty_kept || tt_fail "$1: terminal modes not restored"
    tt_expect "$1: back on the normal screen" "$(tt_alternate)" 0
    tt_expect "$1: cursor visible" "$(tt_cursor | cut -d' ' -f1)" visible
}

tt_write QVTAKT.TKT <<'TKT'
09:00,echo one>>ran
11:00,echo two>>ran && exit 12
12:00,logoff
TKT

# --- Enter runs the task under the bar at once, then LOGOFF by Enter ---------
tt_start LQV.LOG
tt_wait_row 4 '09:00:00 echo one>>ran' || tt_fail_now 'no task list'
tt_keys Down
tt_keys Enter
tt_poll 10 file_has ran || tt_fail_now 'Enter did not run the chosen task'
tt_wait_row 19 ' 12 echo two>>ran &&' || tt_fail 'status text of the chosen task'
tt_expect 'the chosen task ran' "$(tt_file ran)" 'two'
tt_expect 'bar back on the first task' "$(tt_attr 4 3)" 70
tt_keys End
tt_keys Enter
expect_orderly_end 'LOGOFF by Enter'
tt_expect 'LOGOFF by Enter ran nothing' "$(tt_file ran)" 'two'
mapfile -t log < <(log_lines QV.LOG)
tt_expect 'log book: number of lines' "${#log[@]}" 5
tt_expect_match 'log book: start line' "${log[0]-}" '^10:00:0[0-3] Start des Task Managers$'
tt_expect_match 'log book: start of the run' "${log[1]-}" \
    '^10:00:0[0-9] Programmstart von <echo two>>ran && exit 12>$'
tt_expect_match 'log book: end of the run' "${log[2]-}" \
    '^10:00:0[0-9] Programmende von <echo two>>ran && exit 12>\. Exit Status :  12$'
tt_expect_match 'log book: shutdown line' "${log[3]-}" '^10:00:0[0-9] Shutdown des Task Managers$'
tt_expect 'log book: empty line' "${log[4]-missing}" ''
tt_stop

# --- The end keys -----------------------------------------------------------
for end_key in Escape M-x M-X M-F4; do
    rm -f "$TT_DIR/QV.LOG"
    tt_start LQV.LOG
    tt_wait_row 4 '09:00:00 echo one>>ran' || tt_fail_now "$end_key: no task list"
    sleep 0.3
    if [ "$end_key" = Escape ]; then tt_esc; else tt_keys "$end_key"; fi
    expect_orderly_end "$end_key"
    mapfile -t log < <(log_lines QV.LOG)
    tt_expect_match "$end_key: log book" "${log[*]}" \
        '^10:00:0[0-3] Start des Task Managers 10:00:0[0-5] Shutdown des Task Managers $'
    tt_stop
done
tt_finish
