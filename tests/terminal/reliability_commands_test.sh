# Commands that leave the terminal in a state of their own (raw modes, a
# hidden cursor, the alternate screen, odd colours, the keypad's normal
# mode, a non-blocking terminal) or that read the keyboard: after each, the
# scheduler's screen, modes and keys are as before, and after the end the
# terminal is as it was found.
source "$(dirname "$0")/lib.sh" "$@"

tt_write raw.sh <<<'stty raw -echo -opost'
tt_write hide.sh <<<'tput civis'
tt_write alt.sh <<<'tput smcup; echo on the alternate screen'
tt_write colours.sh <<<"printf '\\033[1;5;7;41;33mred'"
tt_write keypad.sh <<<'tput rmkx'
tt_write nonblock.sh <<<"perl -MFcntl -e 'fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | O_NONBLOCK)'"
tt_write readkeys.sh <<<'stty raw -echo; dd bs=1 count=2 of=got 2>/dev/null'
names=(raw hide alt colours keypad nonblock readkeys)
{
    minute=0
    for name in "${names[@]}"; do
        printf '20:%02d,sh %s.sh\n' "$minute" "$name"
        minute=$((minute + 1))
    done
} | tt_write QVTAKT.TKT

# The screen without its live cells (clock, countdown, elapsed time) and the
# status line, which a run rewrites.
still_screen() { tt_screen | sed '6d;12d;20d;25d'; }
all_attrs() { for row in $(seq 0 24); do tt_attrs "$row"; done; }
output_flags() { awk '/^flags/ {print $2}' "/proc/$1/fdinfo/1"; }

tt_start
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
pane=$(tmux_ display-message -p -t tt '#{pane_pid}')
pane_tty=$(tmux_ display-message -p -t tt '#{pane_tty}')
faketime_pid=$(ps -o pid= --ppid "$pane" | head -1 | tr -d ' ')
pid=$(ps -o pid= --ppid "$faketime_pid" | head -1 | tr -d ' ')
[ -n "$pid" ] || tt_fail_now 'no process'
sleep 0.3
screen_before=$(still_screen)
attrs_before=$(all_attrs)
modes_before=$(stty -g -F "$pane_tty")
flags_before=$(output_flags "$pid")

step=0
for name in "${names[@]}"; do
    [ "$step" -gt 0 ] && tt_keys Home && tt_keys -N "$step" Down
    tt_keys Enter
    if [ "$name" = readkeys ]; then
        tt_wait_gone 'QV TAKT Version 1.0' || tt_fail "$name: the command did not start"
        sleep 0.3
        tt_type xy # for the command, not for the scheduler
    fi
    tt_wait_row 19 "  0 sh $name.sh" || tt_fail_now "$name: the run did not end"
    tt_keys Home
    sleep 0.2
    tt_expect "$name: the screen" "$(still_screen)" "$screen_before"
    tt_expect "$name: the colours" "$(all_attrs)" "$attrs_before"
    tt_expect_match "$name: cursor" "$(tt_cursor)" '^hidden '
    tt_expect "$name: alternate screen" "$(tt_alternate)" 1
    tt_expect "$name: the program's terminal modes" "$(stty -g -F "$pane_tty")" "$modes_before"
    tt_expect "$name: blocking output" "$(output_flags "$pid")" "$flags_before"
    step=$((step + 1))
done
tt_expect 'the keys read by the command went to it' "$(tt_file got)" 'xy'

# The keys still work: Down moves the bar onto the second task.
bar=$(tt_attr 4 3)
plain=$(tt_attr 5 3)
tt_keys Down
sleep 0.2
tt_expect 'Down after the commands: the bar left the first task' "$(tt_attr 4 3)" "$plain"
tt_expect 'Down after the commands: the bar on the second task' "$(tt_attr 5 3)" "$bar"
tt_esc
tt_wait_exit || tt_fail_now 'Esc did not end the program'
tt_expect 'exit status' "$TT_STATUS" 0
tt_stty_kept || tt_fail 'terminal modes not restored'
tt_expect_match 'cursor after the end' "$(tt_cursor)" '^visible '
tt_expect 'normal screen after the end' "$(tt_alternate)" 0
tt_finish
