# What a command may do to the scheduler's surroundings: change directory,
# end with a status or by a signal; the screen comes back as it was and the
# scheduler stays in its start directory. A command that removes the start
# directory ends the scheduler with the directory message.
source "$(dirname "$0")/lib.sh" "$@"

file_has() { [ -s "$TT_DIR/$1" ]; }

# The screen without the cells that change by themselves (clock, countdown,
# elapsed time) and without the status text.
steady_screen() {
    tt_screen | awk 'NR != 6 && NR != 12 && NR != 20 && NR != 25'
}

tt_write QVTAKT.TKT <<'TKT'
01:00,cd /tmp && pwd>/dev/null
02:00,exit 7
03:00,kill -TERM $$
04:00,kill -INT $$
05:00,pwd>where
TKT

# Runs the task on list row ROW (from 0) by hand and waits for its status.
run_row() {
    local row=$1 status=$2 what=$3
    tt_keys Home
    local i
    for ((i = 0; i < row; i++)); do tt_keys Down; done
    tt_keys Enter
    tt_wait_row 19 "$status" || tt_fail "$what: status text"
    tt_expect "$what: screen restored" "$(steady_screen)" "$before"
}

tt_start
tt_wait_row 4 '01:00:00 cd /tmp' || tt_fail_now 'no task list'
before=$(steady_screen)
run_row 0 '  0 cd /tmp && pwd>/ ' 'cd elsewhere'
run_row 1 '  7 exit 7' 'exit status'
run_row 2 '527 kill -TERM $$' 'ended by SIGTERM'
run_row 3 '258 kill -INT $$' 'ended by SIGINT'
run_row 4 '  0 pwd>where' 'working directory'
tt_expect 'still in the start directory' "$(tt_file where)" "$(cd "$TT_DIR" && pwd -P)"
tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_stty_kept || tt_fail 'terminal modes not restored'
tt_stop

# --- The start directory removed ------------------------------------------------
mkdir "$TT_DIR/work"
tt_write work/QVTAKT.TKT <<'TKT'
10:30,echo gone && cd .. && rm -r work
TKT
tt_start_cmd -- bash -c 'cd work && exec "$@"' _ \
    env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
    faketime -f "@$TT_TIME" "$TT_BIN"
tt_wait_row 4 '10:30:00 echo gone' || tt_fail_now 'no task list in the start directory'
tt_keys Enter
tt_wait_exit || tt_fail_now 'the program did not end after its directory went'
tt_expect 'directory gone: exit status' "$TT_STATUS" 1
tt_stty_kept || tt_fail 'directory gone: terminal modes not restored'
tt_expect 'directory gone: back on the normal screen' "$(tt_alternate)" 0
message='Verzeichniswechsel in das Startverzeichnis nicht möglich ...'
tt_has_text "$message" || tt_fail 'directory gone: no message' "$(tt_screen)"
gone_row=$(tt_screen | grep -n '^gone *$' | head -n 1 | cut -d: -f1)
message_row=$(tt_screen | grep -nF "$message" | head -n 1 | cut -d: -f1)
if [ -z "$gone_row" ] || [ -z "$message_row" ] || [ "$message_row" -le "$gone_row" ]; then
    tt_fail "directory gone: the message is not below the command's output" "$(tt_screen)"
fi
[ -d "$TT_DIR/work" ] && tt_fail 'directory gone: the command did not run'
tt_finish
