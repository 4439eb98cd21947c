# A command owns the terminal while it runs: normal screen, the shell's
# modes, a visible cursor; afterwards the scheduler's screen comes back whole.
source "$(dirname "$0")/lib.sh" "$@"

mapfile -t PICTURE <"$(dirname "$0")/../unit/screen/data/screen_frame.txt"

tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,stty -g >modes.txt && sleep 2
TKT

tt_start -t '2026-03-14 10:00:00'
tt_wait_row 24 '0:00:0' || tt_fail_now 'no screen'
tt_expect 'the scheduler on the alternate screen' "$(tt_alternate)" 1
tt_keys Enter
tt_poll 5 test -s "$TT_DIR/modes.txt" || tt_fail_now 'the command did not run'
tt_expect 'the command runs in the modes found at start' "$(cat "$TT_DIR/modes.txt")" \
    "$(cat "$TT_STTY_BEFORE")"
tt_expect 'the command runs on the normal screen' "$(tt_alternate)" 0
tt_expect_match 'the cursor is visible for the command' "$(tt_cursor)" '^visible '

tt_poll 6 eval '[ "$(tt_alternate)" = 1 ]' || tt_fail_now 'the screen did not come back'
tt_wait_row 3 'Task Liste' || tt_fail_now 'the screen is not repainted'
for row in 0 1 2 3 13 20 21 22 23; do
    tt_expect "after the command: row $row" "$(tt_glyphs "$row")" "${PICTURE[$row]}"
done
tt_expect 'after the command: title attributes' "$(tt_attr 0 0 3)" '4E 4E 4E'
tt_expect_match 'after the command: cursor hidden again' "$(tt_cursor)" '^hidden '

tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_expect 'exit status' "$TT_STATUS" 0
tt_expect 'normal screen at the end' "$(tt_alternate)" 0
tt_stty_kept || tt_fail 'terminal modes changed'
tt_finish
