# The command words as a shell user writes them: a command with "BAT" in it
# reaches the nested shell whole, with its arguments and quotes; SWAP is a
# word at the start only, and a command with "swap" inside a word runs as
# written. LOGOFF is a word at the start too: a command that only begins with
# its letters runs. A task cls clears as the platform does, with status 0
# (no shell has a cls). With SS65535 a key keeps the screen instead of
# blanking it.
source "$(dirname "$0")/lib.sh" "$@"

tt_write QVTAKT.TKT <<'TKT'
20:00,echo BATTERY ok > B
20:01,./NIGHTLY.BAT --full "two words"
20:02,echo "BAT's" > Q
20:03,echo swapped > s.txt
20:04,SWAP echo low > w.txt
20:05,swap	pwd > t.txt
20:06,/bin/echo swapon --show > o.txt
20:07,./logoff_report.sh
20:08,LOGOFFLINE=1 touch R
20:09,cls
TKT
printf '#!/bin/sh\necho reported > report.out\n' >"$TT_DIR/logoff_report.sh"
chmod +x "$TT_DIR/logoff_report.sh"
printf '#!/bin/sh\nprintf "%%s|" "$@" > nightly.out\n' >"$TT_DIR/NIGHTLY.BAT"
chmod +x "$TT_DIR/NIGHTLY.BAT"

# Runs the task on list row ROW (from 0) by hand and waits for its status.
run_row() {
    local row=$1 i
    tt_keys Home
    for ((i = 0; i < row; i++)); do tt_keys Down; done
    tt_keys Enter
    tt_wait_row 19 "$2" || tt_fail "row $row: status text"
}

tt_start SS65535
tt_wait_row 4 '20:00:00 echo BATTERY' || tt_fail_now 'no task list'
run_row 0 '  0 echo BATTERY ok '
run_row 1 '  0 ./NIGHTLY.BAT --'
run_row 2 '  0 echo "BAT'"'"'s" > Q'
run_row 3 '  0 echo swapped > s'
run_row 4 '  0 SWAP echo low > '
run_row 5 '  0 swap'
run_row 6 '  0 /bin/echo swapon'
run_row 7 '  0 ./logoff_report'
run_row 8 '  0 LOGOFFLINE=1 to'
run_row 9 '  0 cls'

tt_expect 'BAT: the whole command ran' "$(tt_file B)" 'BATTERY ok'
tt_expect 'BAT: its arguments arrived' "$(tt_file nightly.out)" '--full|two words|'
tt_expect 'BAT: its quotes held' "$(tt_file Q)" "BAT's"
tt_expect 'swap inside a word: as written' "$(tt_file s.txt)" 'swapped'
tt_expect 'SWAP word: the rest ran' "$(tt_file w.txt)" 'low'
tt_expect 'swap word before a tab: the rest ran' "$(tt_file t.txt)" "$(cd "$TT_DIR" && pwd -P)"
tt_expect 'swapon: as written' "$(tt_file o.txt)" 'swapon --show'
tt_expect 'logoff in front of a name: it ran' "$(tt_file report.out)" 'reported'
tt_expect 'LOGOFFLINE=1: it ran' "$([ -e "$TT_DIR/R" ] && echo made)" 'made'

# Every key above restarted the countdown at 65535; none blanked the screen.
tt_keys Down
sleep 1.5
tt_expect 'SS65535: the screen stays after a key' "$(tt_cells 0 30 19)" 'QV TAKT Version 1.0'
tt_expect_match 'SS65535: the countdown runs from 65535' "$(tt_cells 11 66 5)" '^6553[0-5]$'

tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_finish
