# What only a real terminal emulator shows, in a stock xterm under Xvfb: the
# shell's lines from before the start and a command's output are still in
# the scrollback after the end, also for a command the clock starts (the
# terminal handed over just before its minute); Alt-X ends the scheduler though xterm sends
# Alt as an 8-bit meta character by default, a real ø does not; the meta
# mode is back as found afterwards. xterm's print-everything() (on F12)
# writes the screen with its scrollback to a file.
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
    cat "$PRINTED" >&2 2>/dev/null
    exit 1
}

tt_write_crlf QVTAKT.TKT <<'TKT'
09:00,echo command output && touch ran
10:01,echo clock output && touch ran2
TKT
# xterm's answer to a query of the meta mode, for the shell before and after.
{
    echo 'meta_mode() { stty raw -echo; printf "\033[?1036\$p"'
    echo '    IFS= read -r -d y -t 5 reply; stty sane; printf "%s\n" "${reply#?}" >"$1"; }'
    printf 'cd %q || exit 1\n' "$TT_DIR"
    echo 'printf "shell line %s before the start\n" 1 2 3'
    echo 'meta_mode meta-before'
    printf 'FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 '
    printf "faketime -f '@2026-03-14 10:00:35' %q NSS\n" "$TT_BIN"
    echo 'status=$?'
    echo 'meta_mode meta-after'
    echo 'echo "shell line after the end"'
    echo 'echo $status >status.tmp && mv status.tmp status'
    echo 'exec sleep 100000'
} >"$TT_DIR/run.sh"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TT_DIR/display" 2>"$TT_DIR/xvfb.log" &
XVFB_PID=$!
tt_poll 10 test -s "$TT_DIR/display" || xt_fail_now 'Xvfb did not start'
export DISPLAY=:$(cat "$TT_DIR/display")

# Stock xterm: only the print key and where printing goes are set.
LANG=C.UTF-8 xterm -name qvtakt-xterm-test -geometry 80x25 \
    -xrm 'XTerm*VT100.translations: #override <Key>F12: print-everything()' \
    -xrm "XTerm*printerCommand: cat > $PRINTED.part && mv $PRINTED.part $PRINTED" \
    -xrm 'XTerm*printAttributes: 0' \
    -e /bin/bash --norc --noprofile "$TT_DIR/run.sh" 2>"$TT_DIR/xterm.log" &
XTERM_PID=$!
WINDOW=$(timeout 10 xdotool search --sync --classname qvtakt-xterm-test | head -1)
[ -n "$WINDOW" ] || xt_fail_now 'no xterm window'

key() {
    xdotool windowfocus "$WINDOW" && xdotool key "$@"
    sleep 0.1
}
# Prints the screen and its scrollback anew; 1 when TEXT is not in it.
printed_has() {
    rm -f "$PRINTED"
    key F12
    tt_poll 3 test -e "$PRINTED" && grep -qF -- "$1" "$PRINTED"
}
wait_printed() {
    tt_poll "${2:-$TT_TIMEOUT}" printed_has "$1" && return 0
    echo "timed out waiting for xterm to show: $1" >&2
    cat "$PRINTED" >&2 2>/dev/null
    return 1
}
line_of() { grep -nF -- "$1" "$PRINTED" | head -1 | cut -d: -f1; }

wait_printed 'Task Liste' || xt_fail_now 'no screen in xterm'
key oslash
key Return # runs the task only if ø ended nothing
tt_poll 10 test -e "$TT_DIR/ran" || xt_fail_now 'ø ended the scheduler or the task did not run'
wait_printed '0 echo command out' || xt_fail_now 'the screen did not come back'
tt_poll 40 test -e "$TT_DIR/ran2" || xt_fail_now 'the clock did not run its task'
wait_printed '0 echo clock output' || xt_fail_now 'the screen did not come back after it'
key alt+x
if ! tt_poll 10 test -s "$STATUS"; then
    xt_fail_now 'Alt-X did not end the scheduler in xterm'
fi
tt_expect 'exit status' "$(cat "$STATUS")" 0

wait_printed 'shell line after the end' || xt_fail_now 'no shell line after the end'
before=$(line_of 'shell line 1 before the start')
output=$(line_of 'command output')
clock=$(line_of 'clock output')
after=$(line_of 'shell line after the end')
if [ -n "$before" ] && [ -n "$output" ] && [ -n "$clock" ] && [ "$before" -lt "$output" ] &&
    [ "$output" -lt "$clock" ] && [ "$clock" -lt "$after" ]; then
    echo "ok: the shell lines and both commands' output are kept in order"
else
    tt_fail 'scrollback kept' "lines $before, $output, $clock, $after"
    cat "$PRINTED"
fi
for n in 2 3; do
    grep -qF "shell line $n before the start" "$PRINTED" || tt_fail "shell line $n lost"
done
tt_expect 'meta mode found at the start' "$(cat "$TT_DIR/meta-before")" '[?1036;2$'
tt_expect 'meta mode after the end as found' "$(cat "$TT_DIR/meta-after")" \
    "$(cat "$TT_DIR/meta-before")"
tt_finish
