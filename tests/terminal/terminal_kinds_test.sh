# Terminals the scheduler is left running on besides tmux's own: vt100,
# whose strings hold padding ($<2>); windows too small for the screen; a
# terminal without an alternate screen (TERM=linux, the pane's alternate
# screen off), where nothing of the scheduler's stays painted after the end
# and the prompt comes at the top (below a fatal stop's message, which stays);
# GNU screen, where one Esc ends it and the mouse is not asked for (screen
# holds a lone Esc back while it is).
source "$(dirname "$0")/lib.sh" "$@"

tt_write QVTAKT.TKT <<'TKT'
10:01,echo ran
TKT
START='2026-03-14 10:00:50' # the task a few seconds after the start

# The pane's bytes from now on, to read afterwards.
record() { tmux_ pipe-pane -o -t tt "cat >>$(printf %q "$TT_DIR/$1")"; }
# Ends the scheduler with Esc after its command ran; $1 names the case.
run_and_end() {
    tt_wait_row 19 '0 echo ran' 20 || tt_fail "$1: the command did not run"
    tt_esc
    tt_wait_exit || tt_fail_now "$1: Esc did not end the scheduler"
    tt_expect "$1: exit status" "$TT_STATUS" 0
}
# SGR sequences that set a colour, in the pane and its history.
coloured_cells() {
    tmux_ capture-pane -p -e -N -t tt -S - -E - |
        perl -ne 'while (/\e\[([0-9;]*)m/g) { for (split /;/, $1) {
            print "$_\n" if /^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$/ } }' | sort -u | tr '\n' ' '
}

# --- vt100: padding honoured or dropped, never written -------------------
tt_start -T vt100 -t "$START"
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'vt100: no screen'
record vt100.bytes
run_and_end vt100
tt_poll 3 test -s "$TT_DIR/vt100.bytes" || tt_fail 'vt100: nothing recorded'
tt_expect 'vt100: no padding written as text' "$(grep -c -F '$<' "$TT_DIR/vt100.bytes")" 0
tt_expect 'vt100: nor shown' "$(tmux_ capture-pane -p -t tt -S - -E - | grep -c -F '$<')" 0
tt_stop

# --- Too small: the whole size needed on any width from 20 columns -------
for size in 40x10 20x10 79x25; do
    tt_start -x "${size%x*}" -y "${size#*x}" -t "$START"
    tt_wait_text '24' || tt_fail_now "$size: no notice"
    tt_expect "$size: the notice whole" "$(tt_screen | sed 's/ *$//' | grep . | paste -sd ' ')" \
        'qvtakt needs a terminal of at least 80 × 24'
    tt_expect "$size: the size in one piece" "$(tt_screen | grep -c -F '80 × 24')" 1
    tt_esc
    tt_wait_exit || tt_fail_now "$size: Esc did not end the scheduler"
    tt_stop
done

# --- No alternate screen: nothing of ours painted after the end ----------
# tmux scrolls a cleared screen into its history unless told not to; with
# that off, the history shows what the scheduler itself left.
for term in linux ansi; do
    tt_start -T "$term" -t "$START" -o 'set-window-option -g alternate-screen off' \
        -o 'set-window-option -g scroll-on-clear off'
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now "$term: no screen"
    tt_expect_match "$term: coloured while shown" "$(coloured_cells)" '[0-9]'
    run_and_end "$term"
    tt_expect "$term: no colour of ours left, nor in the history" "$(coloured_cells)" ''
    tt_expect "$term: the screen blank" "$(tt_screen | tr -d ' \n')" ''
    tt_expect "$term: the prompt at the top" "$(tt_cursor)" 'visible 0 0'
    tt_stty_kept || tt_fail "$term: terminal modes not restored"
    tt_stop
done

# A fatal stop's message stays, in the terminal's colours, the prompt below it.
tt_write EMPTY.TKT <<<'; nothing to do'
tt_start -T linux -t "$START" -o 'set-window-option -g alternate-screen off' \
    -o 'set-window-option -g scroll-on-clear off' FEMPTY
tt_wait_exit || tt_fail_now 'linux, fatal stop: the program did not end'
tt_expect 'linux, fatal stop: exit status' "$TT_STATUS" 1
message_row=$(tt_screen | grep -n -F "no task's defined. Program abort !!!" | cut -d: -f1)
[ -n "$message_row" ] || tt_fail 'linux, fatal stop: the message not readable'
tt_expect 'linux, fatal stop: the prompt below the message' "$(tt_cursor)" "visible ${message_row:-?} 0"
tt_expect 'linux, fatal stop: no colour of ours left' "$(coloured_cells)" ''
tt_stop

# --- GNU screen: one Esc ends; the mouse is not asked for ----------------
if command -v screen >/dev/null; then
    # zombie: the window stays after the end, to be read.
    # No detaching on the hang-up at the test's end: the session ends with the pane.
    printf 'startup_message off\nzombie kr\nautodetach off\n' >"$TT_DIR/screenrc"
    mkdir -m 700 "$TT_DIR/.screen"
    inner="env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1"
    inner+=" faketime -f '@$START' $(printf %q "$TT_BIN"); echo \$? >screen-status"
    tt_start_cmd -e SCREENDIR="$TT_DIR/.screen" -- screen -c "$TT_DIR/screenrc" sh -c "$inner"
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'GNU screen: no screen'
    tt_expect 'GNU screen: no mouse reports asked for' \
        "$(tmux_ display-message -p -t tt '#{mouse_any_flag}')" 0
    tt_wait_row 19 '0 echo ran' 20 || tt_fail 'GNU screen: the command did not run'
    tt_esc
    tt_poll 10 test -s "$TT_DIR/screen-status" || tt_fail_now 'GNU screen: one Esc did not end'
    tt_expect 'GNU screen: exit status' "$(cat "$TT_DIR/screen-status")" 0
    # Only screen's own line on the window after the end, at its top (screen
    # starts it on a line of its own).
    tt_wait_text 'Command terminated' || tt_fail 'GNU screen: the window not kept'
    tt_expect 'GNU screen: nothing of ours left' \
        "$(tt_screen | grep -v '^ *$' | grep -vc 'Command terminated')" 0
    tt_expect 'GNU screen: the end at the top' \
        "$(tt_screen | grep -n 'Command terminated' | cut -d: -f1)" 2
    tt_expect 'GNU screen: no colour of ours left' "$(coloured_cells)" ''
    tt_stop
else
    echo 'skipped: GNU screen is not installed (Debian: screen)'
fi
tt_finish
