# A stock xterm under Xvfb for the tests that only a real terminal emulator
# shows. Source it with the test's arguments; it sources lib.sh. xterm's
# print-everything() (on F12) writes the screen with its scrollback to
# $PRINTED. Start with xt_start PRINT_ATTRIBUTES [XTERM OPTION ...]; the
# shell script $TT_DIR/run.sh runs in it.
for tool in Xvfb xterm xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: this test needs $tool (Debian: xvfb, xterm, xdotool)"
        exit 0
    fi
done
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$@"

XVFB_PID= XTERM_PID= WINDOW=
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

xt_start() {
    local attributes=$1
    shift
    # A display number of its own: other tests may run an Xvfb at the same time.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$TT_DIR/display" \
        2>"$TT_DIR/xvfb.log" &
    XVFB_PID=$!
    tt_poll 10 test -s "$TT_DIR/display" || xt_fail_now 'Xvfb did not start'
    export DISPLAY=:$(cat "$TT_DIR/display")
    # Stock xterm: only the print key and where printing goes are set.
    LANG=C.UTF-8 xterm -name qvtakt-xterm-test -geometry 80x25 "$@" \
        -xrm 'XTerm*VT100.translations: #override <Key>F12: print-everything()' \
        -xrm "XTerm*printerCommand: cat > $PRINTED.part && mv $PRINTED.part $PRINTED" \
        -xrm "XTerm*printAttributes: $attributes" \
        -e /bin/bash --norc --noprofile "$TT_DIR/run.sh" 2>"$TT_DIR/xterm.log" &
    XTERM_PID=$!
    WINDOW=$(timeout 10 xdotool search --sync --classname qvtakt-xterm-test | head -1)
    [ -n "$WINDOW" ] || xt_fail_now 'no xterm window'
}

key() {
    xdotool windowfocus "$WINDOW" && xdotool key "$@"
    sleep 0.1
}
# The printed text as the test reads it (xt_text is a filter, e.g. to drop
# the attributes); printed_has prints anew and is 1 when TEXT is not in it.
xt_text() { cat "$PRINTED"; }
printed_has() {
    rm -f "$PRINTED"
    key F12
    tt_poll 3 test -e "$PRINTED" && xt_text | grep -qF -- "$1"
}
wait_printed() {
    tt_poll "${2:-$TT_TIMEOUT}" printed_has "$1" && return 0
    echo "timed out waiting for xterm to show: $1" >&2
    cat -v "$PRINTED" >&2 2>/dev/null
    return 1
}
