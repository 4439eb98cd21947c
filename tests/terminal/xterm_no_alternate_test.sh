# A terminal without an alternate screen, as only a real terminal emulator
# shows it: a stock xterm under Xvfb, white background, TERM=linux (no
# alternate screen in the description). After the end nothing of the
# scheduler's colours stays on the screen or in the scrollback, and the
# shell's next line stands at the top of the screen. xterm's
# print-everything() (on F12) writes the screen and its scrollback to a file,
# with the colours of every cell (printAttributes 2).
for tool in Xvfb xterm xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: this test needs $tool (Debian: xvfb, xterm, xdotool)"
        exit 0
    fi
done
source "$(dirname "$0")/lib.sh" "$@"

XVFB_PID= XTERM_PID=
xt_cleanup() {
    [ -n "$XTERM_PID" ] && kill "$XTERM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    tt_cleanup
}
trap xt_cleanup EXIT

PRINTED=$TT_DIR/printed.txt
STATUS=$TT_DIR/status
xt_fail_now() {
    tt_fail "$1"
    echo '--- xterm printed ---' >&2
    cat -v "$PRINTED" >&2 2>/dev/null
    exit 1
}

tt_write_crlf QVTAKT.TKT <<'TKT'
10:01,echo clock output && touch ran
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

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TT_DIR/display" 2>"$TT_DIR/xvfb.log" &
XVFB_PID=$!
tt_poll 10 test -s "$TT_DIR/display" || xt_fail_now 'Xvfb did not start'
export DISPLAY=:$(cat "$TT_DIR/display")

LANG=C.UTF-8 xterm -name qvtakt-xterm-test -geometry 80x25 -bg white -fg black \
    -xrm 'XTerm*VT100.translations: #override <Key>F12: print-everything()' \
    -xrm "XTerm*printerCommand: cat > $PRINTED.part && mv $PRINTED.part $PRINTED" \
    -xrm 'XTerm*printAttributes: 2' \
    -e /bin/bash --norc --noprofile "$TT_DIR/run.sh" 2>"$TT_DIR/xterm.log" &
XTERM_PID=$!
WINDOW=$(timeout 10 xdotool search --sync --classname qvtakt-xterm-test | head -1)
[ -n "$WINDOW" ] || xt_fail_now 'no xterm window'

key() {
    xdotool windowfocus "$WINDOW" && xdotool key "$@"
    sleep 0.1
}
# The printed text without its attributes.
printed_text() { perl -pe 's/\e\[[0-9;]*m//g; s/\e#5//g; s/\r//g' "$PRINTED"; }
printed_has() {
    rm -f "$PRINTED"
    key F12
    tt_poll 3 test -e "$PRINTED" && printed_text | grep -qF -- "$1"
}
wait_printed() {
    tt_poll "${2:-$TT_TIMEOUT}" printed_has "$1" && return 0
    echo "timed out waiting for xterm to show: $1" >&2
    cat -v "$PRINTED" >&2 2>/dev/null
    return 1
}
# The colours set in the printed screen and scrollback, one a line.
colours() {
    perl -ne 'while (/\e\[([0-9;]*)m/g) { for (split /;/, $1) {
        print "$_\n" if /^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$/ } }' "$PRINTED" | sort -u | tr '\n' ' '
}

wait_printed 'QV TAKT Version 1.0' || xt_fail_now 'no screen in xterm'
tt_expect_match 'the screen in colours' "$(colours)" '44'
tt_poll 40 test -e "$TT_DIR/ran" || xt_fail_now 'the clock did not run its task'
wait_printed '0 echo clock output' || xt_fail_now 'the screen did not come back after the command'
key Escape
tt_poll 10 test -s "$STATUS" || xt_fail_now 'Esc did not end the scheduler in xterm'
tt_expect 'exit status' "$(cat "$STATUS")" 0

wait_printed 'shell line after the end' || xt_fail_now 'no shell line after the end'
tt_expect 'no colour of ours after the end, nor in the scrollback' "$(colours)" ''
# The screen is the printed file's last 25 lines: the shell's line on its top.
tt_expect 'the shell line after the end at the top of the screen' \
    "$(printed_text | tail -n 25 | grep -n 'shell line after the end' | cut -d: -f1)" 1
tt_finish
