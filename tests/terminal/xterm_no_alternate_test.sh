# A terminal without an alternate screen, as only a real terminal emulator
# shows it: a stock xterm under Xvfb, white background, TERM=linux (no
# alternate screen in the description). After the end nothing of the
# scheduler's colours stays on the screen or in the scrollback, and the
# shell's next line stands at the top of the screen; a command's output is
# all in the scrollback, pushed up when the screen came back. xterm's
# print-everything() (on F12) writes the screen and its scrollback to a file,
# with the colours of every cell (printAttributes 2).
source "$(dirname "$0")/xterm_lib.sh" "$@"

tt_write_crlf QVTAKT.TKT <<'TKT'
10:01,seq 1 40 && touch ran
TKT
{
    printf 'cd %q || exit 1\n' "$TT_DIR"
    echo 'printf "shell line %s before the start\n" 1 2 3'
    printf 'TERM=linux FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 '
    printf "faketime -f '@2026-03-14 10:00:50' %q\n" "$TT_BIN"
    echo 'status=$?'
    echo 'echo "shell line after the end"'
    echo 'echo $status >status.tmp && mv status.tmp status'
    echo 'exec sleep 100000'
} >"$TT_DIR/run.sh"

xt_start 2 -bg white -fg black
# The printed text without its attributes.
xt_text() { perl -pe 's/\e\[[0-9;]*m//g; s/\e#5//g; s/\r//g' "$PRINTED"; }
# The colours set in the printed screen and scrollback, one a line.
colours() {
    perl -ne 'while (/\e\[([0-9;]*)m/g) { for (split /;/, $1) {
        print "$_\n" if /^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$/ } }' "$PRINTED" | sort -u | tr '\n' ' '
}

wait_printed 'QV TAKT Version 1.0' || xt_fail_now 'no screen in xterm'
tt_expect_match 'the screen in colours' "$(colours)" '44'
tt_poll 40 test -e "$TT_DIR/ran" || xt_fail_now 'the clock did not run its task'
wait_printed '0 seq 1 40 && touch ran' || xt_fail_now 'the screen did not come back after the command'
key Escape
tt_poll 10 test -s "$STATUS" || xt_fail_now 'Esc did not end the scheduler in xterm'
tt_expect 'exit status' "$(cat "$STATUS")" 0

wait_printed 'shell line after the end' || xt_fail_now 'no shell line after the end'
tt_expect 'no colour of ours after the end, nor in the scrollback' "$(colours)" ''
# The screen is the printed file's last 25 lines: the shell's line on its top.
tt_expect 'the shell line after the end at the top of the screen' \
    "$(xt_text | tail -n 25 | grep -n 'shell line after the end' | cut -d: -f1)" 1
tt_expect "the command's 40 lines all kept" \
    "$(xt_text | sed 's/ *$//' | grep -xE '[0-9]+' | awk '$1 >= 1 && $1 <= 40' | sort -un | wc -l)" 40
tt_finish
