# What only a real terminal emulator shows, in a stock xterm under Xvfb: the
# shell's lines from before the start and a command's output are still in
# the scrollback after the end, also for a command the clock starts (the
# terminal handed over just before its minute); Alt-X ends the scheduler though xterm sends
# Alt as an 8-bit meta character by default, a real ø does not; the meta
# mode is back as found afterwards. xterm's print-everything() (on F12)
# writes the screen with its scrollback to a file.
source "$(dirname "$0")/xterm_lib.sh" "$@"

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

xt_start 0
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
