# Every way the program ends leaves the terminal as it was found: its modes,
# a visible cursor, the normal screen. The end signals end the scheduler in
# order, after a running command, whatever the command did to the terminal;
# so does a terminal that goes away without a SIGHUP. Signals that mean
# nothing here give the terminal back and end the program as they would. A
# stop and a continue give the terminal back and take it again whole;
# SIGPIPE does nothing.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/reliability_lib.sh"

log_lines() { [ -f "$TT_DIR/QV.LOG" ] && sed 's/\r$//' "$TT_DIR/QV.LOG"; }

# The terminal after the end: modes, cursor, normal screen.
expect_terminal_back() {
    tt_stty_kept || tt_fail "$1: terminal modes not restored"
    tt_expect_match "$1: cursor" "$(tt_cursor)" '^visible '
    tt_expect "$1: normal screen" "$(tt_alternate)" 0
}

tt_write QVTAKT.TKT <<'TKT'
11:00,sleep 3
12:00,echo noon
13:00,sh modes.sh
TKT
tt_write modes.sh <<<'tput civis && stty -echo && tput setaf 1 && sleep 3'

# --- Ends: the way, the exit status, whether the log book is closed ------------
# way: esc, or a signal sent to the running program.
while read -r way status ordered; do
    rm -f "$TT_DIR/QV.LOG"
    rl_start LQV.LOG
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now "$way: no screen"
    tt_wait_row 5 '10:00:0' || tt_fail "$way: the clock does not run"
    if [ "$way" = esc ]; then
        tt_esc
    else
        pid=$(rl_program_pid) || tt_fail_now "$way: no process"
        kill -s "$way" "$pid"
    fi
    tt_wait_exit || tt_fail_now "$way: the program did not end"
    tt_expect "$way: exit status" "$TT_STATUS" "$status"
    expect_terminal_back "$way"
    mapfile -t log < <(log_lines)
    if [ "$ordered" = yes ]; then
        tt_expect "$way: log book lines" "${#log[@]}" 3
        tt_expect_match "$way: shutdown line" "${log[1]-}" '^10:00:[0-9]{2} Shutdown des Task Managers$'
        tt_expect "$way: empty line last" "${log[2]-missing}" ''
    else
        tt_expect "$way: only the start line" "${#log[@]}" 1
    fi
    tt_stop
done <<'CASES'
esc 0 yes
TERM 0 yes
HUP 0 yes
INT 0 yes
SEGV 139 no
ABRT 134 no
BUS 135 no
USR1 138 no
ALRM 142 no
CASES

# --- A fatal stop on the taken screen ------------------------------------------
tt_write EMPTY.TKT <<<'; nothing to do'
rl_start FEMPTY
tt_wait_exit || tt_fail_now 'fatal stop: the program did not end'
tt_expect 'fatal stop: exit status' "$TT_STATUS" 1
tt_has_text "no task's defined. Program abort !!!" || tt_fail 'fatal stop: message not readable'
expect_terminal_back 'fatal stop'
tt_stop

# --- An end signal while a command runs: the scheduler ends after it ------------
rm -f "$TT_DIR/QV.LOG"
rl_start LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'during a command: no screen'
tt_keys Enter # the first task, sleep 3
tt_wait_gone 'QV TAKT Version 1.0' || tt_fail_now 'during a command: it did not start'
pid=$(rl_program_pid) || tt_fail_now 'during a command: no process'
kill -TERM "$pid"
sleep 1
kill -0 "$pid" 2>/dev/null || tt_fail 'during a command: ended before the command'
tt_wait_exit || tt_fail_now 'during a command: the program did not end'
tt_expect 'during a command: exit status' "$TT_STATUS" 0
expect_terminal_back 'during a command'
mapfile -t log < <(log_lines)
tt_expect 'during a command: log book lines' "${#log[@]}" 5
tt_expect_match 'during a command: the command ended by itself' "${log[2]-}" \
    '^10:00:[0-9]{2} Programmende von <sleep 3>\. Exit Status :   0$'
tt_expect_match 'during a command: then the shutdown' "${log[3]-}" 'Shutdown des Task Managers$'
tt_stop

# --- An end signal while a command changes the terminal's modes ------------------
# What the command left (no echo, a hidden cursor, a colour) is undone at the
# end; a line printed after the program shows the plain attributes.
rm -f "$TT_DIR/QV.LOG"
tt_start_cmd -- bash -c '"$@"; status=$?; echo AFTER; exit $status' _ \
    env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2026-03-14 10:00:00" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 "$TT_BIN" LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'changed modes: no screen'
tt_keys Down Down Enter
command_started() { grep -q 'Programmstart von <sh modes' "$TT_DIR/QV.LOG" 2>/dev/null; }
tt_poll 10 command_started || tt_fail_now 'changed modes: the command did not start'
pane=$(tmux_ display-message -p -t tt '#{pane_pid}')
pid=$(pgrep -P "$pane" -x bash)
pid=$(ps -o pid= --ppid "$pid" | head -1 | tr -d ' ')
[ -n "$pid" ] || tt_fail_now 'changed modes: no process'
pane_tty=$(tmux_ display-message -p -t tt '#{pane_tty}')
echo_off() { stty -a -F "$pane_tty" | grep -q -- '-echo '; }
tt_poll 5 echo_off || tt_fail 'changed modes: the command did not turn echo off'
kill -TERM "$pid"
tt_wait_exit || tt_fail_now 'changed modes: the program did not end'
tt_expect 'changed modes: exit status' "$TT_STATUS" 0
expect_terminal_back 'changed modes'
row=$(tt_screen | grep -n '^AFTER' | tail -1 | cut -d: -f1)
tt_expect 'changed modes: plain attributes after' "$(tt_attr $((row - 1)) 0 5)" '07 07 07 07 07'
mapfile -t log < <(log_lines)
tt_expect_match 'changed modes: then the shutdown' "${log[3]-}" 'Shutdown des Task Managers$'
tt_stop

# --- SIGPIPE is no end ------------------------------------------------------------
rl_start
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'SIGPIPE: no screen'
pid=$(rl_program_pid) || tt_fail_now 'SIGPIPE: no process'
kill -PIPE "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || tt_fail 'SIGPIPE ended the program'
tt_esc
tt_wait_exit || tt_fail_now 'SIGPIPE: no end by Esc'
tt_expect 'SIGPIPE: exit status' "$TT_STATUS" 0
tt_stop

# --- Stop and continue ----------------------------------------------------------
# The kernel does not stop a process group without a parent in its session
# (the pane's shell has none): a job-control shell's part is played by a
# parent that gives the program a group of its own in the foreground.
tt_write jobs.pl <<'PERL'
use POSIX ();
my $pid = fork // die;
if (!$pid) { POSIX::setpgid(0, 0); exec @ARGV or exit 127 }
POSIX::setpgid($pid, $pid);
$SIG{TTOU} = 'IGNORE';
POSIX::tcsetpgrp(0, $pid);
waitpid($pid, 0);
my $status = $?;
POSIX::tcsetpgrp(0, POSIX::getpgrp());
exit($status & 127 ? 128 + ($status & 127) : $status >> 8);
PERL
stopped() { ps -o stat= -p "$1" | grep -q '^T'; }
running() { ! stopped "$1"; }
tt_start_cmd -- perl jobs.pl env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2026-03-14 10:00:00" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 "$TT_BIN"
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'stop: no screen'
perl_pid=$(rl_program_pid) || tt_fail_now 'stop: no parent'
pid=$(ps -o pid= --ppid "$perl_pid" | tr -d ' ')
[ -n "$pid" ] || tt_fail_now 'stop: no process'
pane_tty=$(tmux_ display-message -p -t tt '#{pane_tty}')
list_before=$(tt_row 3)
kill -TSTP "$pid"
tt_poll 5 stopped "$pid" || tt_fail_now 'SIGTSTP did not stop the program'
tt_expect 'stopped: normal screen' "$(tt_alternate)" 0
tt_expect_match 'stopped: cursor' "$(tt_cursor)" '^visible '
tt_expect 'stopped: the shell modes' "$(stty -g -F "$pane_tty")" "$(cat "$TT_STTY_BEFORE")"
kill -CONT "$pid"
tt_poll 5 running "$pid" || tt_fail 'SIGCONT did not continue the program'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail 'continued: the screen did not come back'
tt_expect 'continued: alternate screen' "$(tt_alternate)" 1
tt_expect_match 'continued: cursor' "$(tt_cursor)" '^hidden '
tt_expect 'continued: the list' "$(tt_row 3)" "$list_before"
tt_expect_match 'continued: the program modes' "$(stty -a -F "$pane_tty")" '-icanon'

# Stopped where no handler runs: the shell may write on the screen meanwhile.
kill -STOP "$pid"
tt_poll 5 stopped "$pid" || tt_fail_now 'SIGSTOP did not stop the program'
printf '\033[2J\033[Hscribble' >"$pane_tty"
tt_wait_text scribble 2 || tt_fail 'the scribble did not show'
kill -CONT "$pid"
tt_wait_gone scribble || tt_fail 'continued after SIGSTOP: the screen was not repainted'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail 'continued after SIGSTOP: no screen'
tt_expect 'continued after SIGSTOP: the list' "$(tt_row 3)" "$list_before"
tt_keys Down
tt_esc
tt_wait_exit || tt_fail_now 'after stop and continue: Esc did not end'
tt_expect 'after stop and continue: exit status' "$TT_STATUS" 0
expect_terminal_back 'after stop and continue'
tt_stop

# Under a wrapper that forked the program (faketime), in a job of a shell
# that waits for stops as shells do: a stop stops the whole job, so the
# shell gets the terminal back; continued, the program takes it again.
tt_start_cmd -e FAKETIME_DONT_FAKE_MONOTONIC=1 -e FAKETIME_DONT_RESET=1 -- \
    perl "$TT_JOB_SHELL" faketime -f '@2026-03-14 10:00:00' "$TT_BIN"
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'wrapped stop: no screen'
wrapper=$(ps -o pid= --ppid "$(rl_program_pid)" | tr -d ' ')
pid=$(ps -o pid= --ppid "$wrapper" | tr -d ' ')
[ -n "$pid" ] || tt_fail_now 'wrapped stop: no process'
kill -TSTP "$pid"
tt_poll 5 test -e "$TT_DIR/job-stopped" || tt_fail_now 'wrapped stop: the shell never saw the job stop'
tt_expect_match 'wrapped stop: the wrapper stopped too' "$(ps -o stat= -p "$wrapper")" '^T'
tt_expect 'wrapped stop: normal screen' "$(tt_alternate)" 0
tt_expect_match 'wrapped stop: cursor' "$(tt_cursor)" '^visible '
touch "$TT_DIR/job-fg"
tt_poll 5 running "$pid" || tt_fail 'wrapped stop: not continued'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail 'wrapped stop: the screen did not come back'
tt_expect 'wrapped stop, continued: alternate screen' "$(tt_alternate)" 1
tt_esc
tt_wait_exit || tt_fail_now 'wrapped stop: Esc did not end'
tt_expect 'wrapped stop: exit status' "$TT_STATUS" 0
expect_terminal_back 'after the wrapped stop'
tt_stop

# The program under a small parent that survives the hang-up (its SIGHUP
# handled, $1 "sub {}") or passes it on ignored ($1 "\"IGNORE\""), and
# records how the program ended in hangup-status.
start_under_parent() {
    tt_start_cmd -- perl -e '
    $SIG{HUP} = '"$1"';
    my $pid = fork // die;
    if (!$pid) { exec @ARGV or exit 127 }
    my $r;
    do { $r = waitpid($pid, 0) } until $r == $pid;
    open my $f, ">", "hangup-status.tmp" or die;
    print $f ($? & 127 ? "signal " . ($? & 127) : "exit " . ($? >> 8)), "\n";
    close $f;
    rename "hangup-status.tmp", "hangup-status";' \
        env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2026-03-14 10:00:00" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 "$TT_BIN" LQV.LOG
}

# --- A real hang-up: the terminal goes away -----------------------------------------
# The pane's shell dies with its terminal; a small parent that survives the
# hang-up records how the program ended.
rm -f "$TT_DIR/QV.LOG"
start_under_parent 'sub {}'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'hang-up: no screen'
tt_stop # the server goes, and with it the terminal
hung_up() { [ -s "$TT_DIR/hangup-status" ]; }
tt_poll 10 hung_up || tt_fail_now 'hang-up: the program did not end'
tt_expect 'hang-up: how the program ended' "$(cat "$TT_DIR/hangup-status")" 'exit 0'
mapfile -t log < <(log_lines)
tt_expect 'hang-up: log book lines' "${#log[@]}" 3
tt_expect_match 'hang-up: shutdown line' "${log[1]-}" 'Shutdown des Task Managers$'
tt_expect 'hang-up: empty line last' "${log[2]-missing}" ''

# --- The terminal goes away while SIGHUP is ignored ---------------------------------
# No signal comes; standard input hangs up. The program must end in order, not
# spin on a poll that answers at once.
rm -f "$TT_DIR/QV.LOG" "$TT_DIR/hangup-status"
start_under_parent '"IGNORE"'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'ignored hang-up: no screen'
perl_pid=$(rl_program_pid) || tt_fail_now 'ignored hang-up: no parent'
pid=$(ps -o pid= --ppid "$perl_pid" | tr -d ' ')
tt_stop
if ! tt_poll 5 hung_up; then
    kill -KILL "$pid" 2>/dev/null # it would spin on
    tt_fail_now 'ignored hang-up: the program did not end within 5 s'
fi
tt_expect 'ignored hang-up: how the program ended' "$(cat "$TT_DIR/hangup-status")" 'exit 0'
mapfile -t log < <(log_lines)
tt_expect 'ignored hang-up: log book lines' "${#log[@]}" 3
tt_expect_match 'ignored hang-up: shutdown line' "${log[1]-}" 'Shutdown des Task Managers$'

# --- Started with SIGCHLD and SIGINT ignored (inherited across exec) ---------------
# Every command's status still arrives (no lost wait reads as 0), and the
# commands get SIGINT ignored, as it was found.
tt_write IGN.TKT <<'TKT'
20:00,exit 3
20:01,kill -9 $$
20:02,kill -INT $$ && exit 4
TKT
rm -f "$TT_DIR/QV.LOG"
tt_start_cmd -- env --ignore-signal=CHLD --ignore-signal=INT LD_PRELOAD="$FAKETIME_LIB" \
    FAKETIME="@2026-03-14 10:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
    "$TT_BIN" FIGN LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'ignored SIGCHLD: no screen'
row=0
while IFS='|' read -r status shown; do
    tt_keys Home
    [ "$row" -gt 0 ] && tt_keys -N "$row" Down
    tt_keys Enter
    tt_wait_row 19 "$status $shown" || tt_fail "ignored SIGCHLD: row $row shows no status $status"
    row=$((row + 1))
done <<'CASES'
  3|exit 3
521|kill -9 $$
  4|kill -INT $$
CASES
tt_esc
tt_wait_exit || tt_fail_now 'ignored SIGCHLD: Esc did not end the program'
mapfile -t statuses < <(log_lines | sed -n 's/.*Exit Status : //p')
tt_expect 'ignored SIGCHLD: the logged statuses' "${statuses[*]}" '  3 521   4'
tt_finish
