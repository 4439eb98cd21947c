# Run as root, a script that another user could change is told in the status
# line at the start, and runs all the same; a script only root can change is
# not. Needs root, as the rule is about root.
if [ "$(id -u)" != 0 ]; then
    echo "skipped: only root sees the warning"
    exit 77
fi
source "$(dirname "$0")/lib.sh" "$@"

warning='Script writable by others: QVTAKT.TKT    '
tt_write QVTAKT.TKT <<'TKT'
10:01,echo ran>>ran
TKT
chmod 0666 "$TT_DIR/QVTAKT.TKT"
tt_start -t '2026-03-14 10:00:55'
tt_wait_row 19 "$warning" || tt_fail_now 'no warning in the status line'
tt_expect 'the status line holds the warning alone' "$(tt_cells 19 3 41)" "$warning"
tt_poll 20 test -s "$TT_DIR/ran" || tt_fail_now 'the task did not run'
tt_wait_row 19 '  0 echo ran>>ran' || tt_fail 'the run writes its status over the warning'
tt_expect 'nothing of the warning stays' "$(tt_cells 19 25 19)" "$(printf '%19s' '')"
tt_esc
tt_wait_exit || tt_fail_now 'Esc did not end the scheduler'
tt_expect 'ended in order' "$TT_STATUS" 0
tt_stop

# The folder open to others (the file itself closed) is told the same way.
chmod 0644 "$TT_DIR/QVTAKT.TKT"
chmod 0777 "$TT_DIR"
tt_start -t '2026-03-14 10:00:00'
tt_wait_row 19 "$warning" || tt_fail 'no warning for a folder others can write'
tt_stop

# Only root can change it: the status line stays blank.
chmod 0755 "$TT_DIR"
tt_start -t '2026-03-14 10:00:00'
tt_wait_text '10:01:00 echo ran>>ran' || tt_fail_now 'no list'
tt_wait_text '10:00:02' || tt_fail_now 'the clock did not run'
tt_expect 'no warning' "$(tt_cells 19 3 41)" "$(printf '%41s' '')"
tt_finish
