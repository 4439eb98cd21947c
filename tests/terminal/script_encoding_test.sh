# A script written in UTF-8 shows its umlauts in the list and the status
# line, and its commands run and are logged byte for byte as written; a
# byte-order mark in front is skipped. A script in code page 437 behaves as
# it always did. Names on the command line in a UTF-8 locale are UTF-8: they
# find their files in any case, show in code page 437 within the panel, and
# a new file gets the letters as typed.
source "$(dirname "$0")/lib.sh" "$@"

file_has() { [ -s "$TT_DIR/$1" ]; }
hex() { od -An -tx1 "$TT_DIR/$1" | tr -d ' \n'; }

# --- UTF-8, with a byte-order mark -------------------------------------------
{
    printf '\xEF\xBB\xBF'
    cat <<'TKT'
10:01,printf 'Grüße aus Köln' >out
11:00,echo Grüße aus Köln
12:00,echo 5 € ╔═╗
TKT
} | tt_write_crlf QVTAKT.TKT
tt_start -t '2026-03-14 10:00:56' LQV.LOG
tt_wait_row 4 "10:01:00 printf 'Grüße aus Köln' >out" || tt_fail_now 'no task list'
tt_expect 'list: umlauts' "$(tt_cells 5 3 28)" '11:00:00 echo Grüße aus Köln'
tt_expect 'list: a character the code page lacks' "$(tt_cells 6 3 21)" '12:00:00 echo 5 ? ╔═╗'
tt_poll 15 file_has out || tt_fail_now 'the task did not run at its minute'
tt_expect 'command wrote the bytes as written' "$(hex out)" \
    "$(printf 'Grüße aus Köln' | od -An -tx1 | tr -d ' \n')"
tt_wait_row 19 "  0 printf 'Grüße au" || tt_fail 'status text of the run by the clock'
tt_keys Down Enter
tt_wait_row 19 '  0 echo Grüße aus K' || tt_fail 'status text of the run by hand'
tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
log=$(tt_file QV.LOG)
for line in "Programmstart von <printf 'Grüße aus Köln' >out>" \
    "Programmende von <printf 'Grüße aus Köln' >out>. Exit Status :   0" \
    'Programmstart von <echo Grüße aus Köln>'; do
    grep -qF -- "$line"$'\r' <<<"$log" || tt_fail "log book: $line" "$log"
done
tt_stop

# --- The same script outside a UTF-8 locale: plain stand-ins ------------------
rm -f "$TT_DIR/QV.LOG" "$TT_DIR/out"
tt_start -l C -t '2026-03-14 10:30:00'
tt_wait_row 5 '11:00:00 echo Gruse aus Koln' || tt_fail 'C locale: list'
tt_esc
tt_wait_exit || tt_fail_now 'C locale: the program did not end'
tt_stop

# --- Code page 437: 84h is ä ----------------------------------------------------
printf '10:01,printf K\x84se >out\r\n' >"$TT_DIR/QVTAKT.TKT"
tt_start -t '2026-03-14 10:00:56' LQV.LOG
tt_wait_row 4 '10:01:00 printf Käse >out' || tt_fail_now 'code page 437: no task list'
tt_poll 15 file_has out || tt_fail_now 'code page 437: the task did not run'
tt_expect 'code page 437: the command wrote its bytes' "$(hex out)" '4b847365'
tt_wait_row 19 '  0 printf Käse >out' || tt_fail 'code page 437: status text'
tt_esc
tt_wait_exit || tt_fail_now 'code page 437: the program did not end'
grep -qF -- $'Programmstart von <printf K\x84se >out>\r' "$TT_DIR/QV.LOG" ||
    tt_fail 'code page 437: log book' "$(tt_file QV.LOG)"
tt_stop

# --- Names on the command line, in a UTF-8 locale -------------------------------
printf '23:00,true\n' >"$TT_DIR/NÄCHTE.TKT"
printf '23:00,true\n' >"$TT_DIR/nāx.tkt"
while IFS='|' read -r words script log file; do
    rm -f "$TT_DIR/$file"
    # shellcheck disable=SC2086
    tt_start -t '2026-03-14 10:30:00' $words
    tt_wait_row 4 '23:00:00 true' || tt_fail_now "$words: no task list"
    tt_expect "$words: the script's name" "$(tt_cells 9 66 10)" "$script"
    tt_expect "$words: the log book's name" "$(tt_cells 10 66 10)" "$log"
    tt_expect "$words: the frame beside it" "$(tt_cells 10 76 2)" "$(tt_cells 8 76 2)"
    tt_esc
    tt_wait_exit || tt_fail_now "$words: the program did not end"
    [ -s "$TT_DIR/$file" ] || tt_fail "$words: no log book $file" "$(ls "$TT_DIR")"
    tt_stop
done <<'CASES'
Fnächte Lmörder.log|NÄCHTE    |MÖRDER.LOG|mörder.log
Fnāx Lmy.log|N?X       |MY.LOG    |my.log
CASES
tt_finish
