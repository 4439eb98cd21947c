# Run as root, the log book never writes through a link another user owns
# (their link to a file of root's gets no line), does through root's own,
# and a log book in a folder others can write is told in the status line at
# the start. Needs root: the rule is about root and the links of others.
if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1; then
    echo "skipped: needs root and the user nobody"
    exit 77
fi
source "$(dirname "$0")/lib.sh" "$@"

tt_write QVTAKT.TKT <<'TKT'
10:01,echo ran>>ran
TKT
printf 'root:x:0:0:root:/root:/bin/bash\n' >"$TT_DIR/passwd"
before=$(md5sum <"$TT_DIR/passwd")
ln -s passwd "$TT_DIR/QV.LOG"
chown -h nobody "$TT_DIR/QV.LOG"

tt_start -t '2026-03-14 10:00:57' LQV.LOG
tt_wait_text '10:01:00 echo ran>>ran' || tt_fail_now 'no list'
tt_poll 20 test -s "$TT_DIR/ran" || tt_fail_now 'the task did not run'
tt_wait_row 19 '  0 echo ran>>ran' || tt_fail 'no status of the run'
tt_esc
tt_wait_exit || tt_fail_now 'Esc did not end the scheduler'
tt_expect 'ended in order, the lost lines no fault' "$TT_STATUS" 0
tt_expect 'nothing written through the link of nobody' "$(md5sum <"$TT_DIR/passwd")" "$before"
tt_expect 'the link left as it was' "$(readlink "$TT_DIR/QV.LOG") $(stat -c %U "$TT_DIR/QV.LOG")" \
    'passwd nobody'
tt_stop

# Root's own link leads the lines on.
rm -f "$TT_DIR/ran"
chown -h root "$TT_DIR/QV.LOG"
tt_start -t '2026-03-14 10:00:57' LQV.LOG
tt_poll 20 test -s "$TT_DIR/ran" || tt_fail_now 'the task did not run'
tt_esc
tt_wait_exit || tt_fail_now 'Esc did not end the scheduler'
tt_expect_match 'the lines through root'"'"'s link' "$(sed -n 2p "$TT_DIR/passwd" | tr -d '\r')" \
    '^10:00:5[7-9] Start des Task Managers$'
tt_stop

# A log book in a folder others can write: told, and kept all the same.
mkdir -m 0777 "$TT_DIR/open"
warning='Log book writable by others: QV.LOG      '
tt_start -t '2026-03-14 10:00:00' 'Lopen\QV.LOG'
tt_wait_row 19 "$warning" || tt_fail 'no warning for the open folder'
tt_expect 'the warning alone in the status line' "$(tt_cells 19 3 41)" "$warning"
tt_esc
tt_wait_exit || tt_fail_now 'Esc did not end the scheduler'
tt_expect_match 'the log book kept' "$(head -1 "$TT_DIR/open/QV.LOG" | tr -d '\r')" \
    'Start des Task Managers$'
tt_finish
