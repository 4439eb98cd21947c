# The script changed while the scheduler runs: a good change shows its list
# within two seconds, keeps the bar on its entry and runs its new task at
# its minute; a faulty one keeps the list and tells why in the status line;
# a removed script keeps the list and says so, and is read again when it
# comes back. The log book gets no other lines than without the changes.
source "$(dirname "$0")/lib.sh" "$@"

bar_row() {
    local row
    for row in 4 5 6 7 8; do
        [ "$(tt_attr "$row" 3)" = 70 ] && {
            echo "$row"
            return
        }
    done
    echo none
}

tt_write QVTAKT.TKT <<'TKT'
10:05,echo old>>ran
11:00,echo other
TKT
tt_start -t '2026-03-14 10:00:45' LQV.LOG
tt_wait_row 4 '10:05:00 echo old>>ran' || tt_fail_now 'no list'
tt_keys Down
tt_poll 3 test "$(bar_row)" = 5 || tt_fail_now 'the bar did not move'

# A good change: a new first task; the bar stays on "echo other".
tt_write QVTAKT.TKT <<'TKT'
; a task added while the scheduler runs
10:01,echo new>>ran
10:05,echo old>>ran
11:00,echo other
TKT
tt_wait_row 4 '10:01:00 echo new>>ran' 3 || tt_fail_now 'the good change was not shown'
tt_expect 'good change: second row' "$(tt_cells 6 3 20)" '11:00:00 echo other '
tt_expect 'good change: the bar stays on its entry' "$(bar_row)" 6
tt_poll 20 test -s "$TT_DIR/ran" || tt_fail_now 'the new task did not run at its minute'
tt_expect 'the new task ran' "$(tt_file ran)" 'new'
tt_wait_row 19 '  0 echo new>>ran' || tt_fail 'status text of the new task'

# A faulty change: the list stays, the message stands in the status line,
# shorter there, so that the line number of a long script stays whole.
{
    printf '10:30,echo faulty\n'
    for ((i = 2; i < 1234; i++)); do printf '; comment\n'; done
    printf '10:40\n'
} >"$TT_DIR/faulty.tmp"
mv "$TT_DIR/faulty.tmp" "$TT_DIR/QVTAKT.TKT" # whole at once: never read half written
tt_wait_row 19 'no command for time in line 1234' 3 ||
    tt_fail 'the faulty change was not told'
tt_expect 'faulty change: the message from column 3' "$(tt_cells 19 3 41)" \
    "$(printf '%-41s' 'no command for time in line 1234')"
tt_expect 'faulty change: the old list stays' "$(tt_cells 4 3 22)" '10:01:00 echo new>>ran'
glyphs=$(tt_glyphs 19)
tt_expect 'faulty change: the frame stays' "${glyphs:2:1}${glyphs:44:1}" '║║'

# Mended: the message goes, the status text of the last run is back.
printf '10:30,echo mended\n' >"$TT_DIR/QVTAKT.TKT"
tt_wait_row 4 '10:30:00 echo mended' 3 || tt_fail 'the mended script was not shown'
tt_expect 'mended: the status line as before' "$(tt_cells 19 3 41)" \
    "$(printf '  %-39s' '  0 echo new>>ran')"
tt_expect 'mended: rows below the list are empty' "$(tt_cells 5 3 41)" "$(printf '%41s' '')"

# Removed and restored.
rm "$TT_DIR/QVTAKT.TKT"
tt_wait_row 19 "Can't open QVTAKT.TKT." 3 || tt_fail 'the removed script was not told'
tt_expect 'removed: the list stays' "$(tt_cells 4 3 20)" '10:30:00 echo mended'
printf '10:31,echo back\n10:32,echo again\n' >"$TT_DIR/QVTAKT.TKT"
tt_wait_row 5 '10:32:00 echo again' 3 || tt_fail 'the restored script was not read'
tt_wait_gone "Can't open" 2 || tt_fail 'the message stayed after the good reading'

tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_expect_match 'the log book has only its usual lines' \
    "$(sed 's/\r$//' "$TT_DIR/QV.LOG" | cut -c10- | tr '\n' '|')" \
    '^Start des Task Managers\|Programmstart von <echo new>>ran>\|Programmende von <echo new>>ran>\. Exit Status :   0\|Shutdown des Task Managers\|\|$'
tt_stop

# Fnight reads night.tkt; NIGHT.TKT made later is what a start would read
# (the exact letters first), and so the running scheduler reads it too.
rm "$TT_DIR/QVTAKT.TKT"
printf '22:00,echo small\n' >"$TT_DIR/night.tkt"
tt_start -t '2026-03-14 10:29:50' Fnight
tt_wait_row 4 '22:00:00 echo small' || tt_fail_now 'night.tkt was not read'
printf '23:00,echo capital\n' >"$TT_DIR/NIGHT.TKT"
tt_wait_row 4 '23:00:00 echo capital' 3 || tt_fail 'the running scheduler kept night.tkt'
tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_finish
