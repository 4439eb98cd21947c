# A faulty script as the operator sees it: the screen is cleared, the reader
# announces itself, the message stands on the next line, the program ends
# with status 1 and the message is still there on the terminal afterwards.
source "$(dirname "$0")/lib.sh" "$@"

# Runs qvtakt under the faked clock after some earlier output of the shell.
start_after_output() {
    tt_start_cmd -- bash -c 'echo "alte Ausgabe der Shell"; exec "$@"' _ \
        env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
        faketime -f "@$TT_TIME" "$TT_BIN" "$@"
}

# The row of the screen that holds TEXT (from 0), or -1.
row_of() {
    local row
    row=$(tt_screen | grep -nF -- "$1" | head -n 1 | cut -d: -f1)
    echo $((${row:-0} - 1))
}

# Checks what a run left on the terminal after it ended.
expect_stop() {
    local what=$1 message=$2
    tt_wait_exit || tt_fail_now "$what: the program did not end"
    tt_expect "$what: exit status" "$TT_STATUS" 1
    tt_expect "$what: back on the normal screen" "$(tt_alternate)" 0
    tt_stty_kept || tt_fail "$what: terminal modes not restored"
    local reading
    reading=$(row_of 'Reading Script File ...')
    if [ "$reading" -lt 0 ]; then
        tt_fail_now "$what: 'Reading Script File ...' not on the screen"
    fi
    tt_expect "$what: announcement at the line start" "$(tt_row "$reading")" \
        'Reading Script File ...'
    tt_expect "$what: message on the next line" "$(tt_row $((reading + 1)))" "$message"
    tt_expect "$what: screen cleared before" \
        "$(tt_screen | head -n "$reading" | tr -d ' \n')" ''
    tt_has_text 'alte Ausgabe' && tt_fail "$what: the earlier output was not cleared"
}

tt_write_crlf QVTAKT.TKT <<'TKT'
; Aufgaben des Tages
7:30,BACKUP.BAT
12:00 ,DIR
23:00,LOGOFF
TKT
start_after_output
expect_stop 'wrong time' 'wrong time format in line 3'
tt_stop

# The name matches without regard to case; a script without tasks.
rm -f "$TT_DIR/QVTAKT.TKT"
tt_write tasks.tkt <<'TKT'
; nur Kommentare

TKT
start_after_output FTASKS
expect_stop 'no tasks' "no task's defined. Program abort !!!"
tt_stop

# One task line more than the list can hold: refused, not cut short.
for ((i = 0; i < 65536; i++)); do echo '23:59,echo last'; done >"$TT_DIR/MANY.TKT"
start_after_output FMANY
expect_stop 'too many tasks' 'More than 65535 tasks defined. Program abort !!!'
tt_finish
