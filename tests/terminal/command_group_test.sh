# A command runs in a process group of its own that has the terminal: Ctrl-Z
# stops it, and under a job-control shell the scheduler and its wrapper stop
# with it as one job; continued, the command has the terminal again. Where
# nothing can stop the scheduler's group (the pane's shell has no job
# control), Ctrl-Z leaves the command running, as before.
source "$(dirname "$0")/lib.sh" "$@"

tt_write ask.sh <<'SH'
printf 'your answer: '
read -r answer
echo "$answer" > answer.txt
SH
tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,sh ask.sh
TKT

stopped() { ps -o stat= -p "$1" | grep -q '^T'; }
running() { ! stopped "$1"; }

# --- No job control: Ctrl-Z changes nothing -------------------------------------
tt_start
tt_wait_row 4 '23:00:00 sh ask.sh' || tt_fail_now 'no task list'
tt_keys Enter
tt_wait_text 'your answer:' || tt_fail_now 'the command did not start'
tt_keys C-z
sleep 0.3
tt_type 'still here'
tt_keys Enter
tt_poll 5 test -s "$TT_DIR/answer.txt" || tt_fail 'after Ctrl-Z the command no longer reads'
tt_expect 'no job control: the command read on' "$(cat "$TT_DIR/answer.txt" 2>/dev/null)" 'still here'
tt_wait_row 19 '  0 sh ask.sh' || tt_fail 'no job control: the screen did not come back'
tt_esc
tt_wait_exit || tt_fail_now 'no job control: the program did not end'
tt_expect 'no job control: exit status' "$TT_STATUS" 0
tt_stop
rm -f "$TT_DIR/answer.txt"

# --- Under a shell's job control: one job ---------------------------------------
tt_start_cmd -e FAKETIME_DONT_FAKE_MONOTONIC=1 -e FAKETIME_DONT_RESET=1 -- \
    perl "$TT_JOB_SHELL" faketime -f "@$TT_TIME" "$TT_BIN"
tt_wait_row 4 '23:00:00 sh ask.sh' || tt_fail_now 'job: no task list'
wrapper=$(ps -o pid= --ppid "$(tmux_ display-message -p -t tt '#{pane_pid}')" | tr -d ' ')
wrapper=$(ps -o pid= --ppid "$wrapper" | tr -d ' ')
pid=$(ps -o pid= --ppid "$wrapper" | tr -d ' ')
[ -n "$pid" ] || tt_fail_now 'job: no process'
tt_keys Enter
tt_wait_text 'your answer:' || tt_fail_now 'job: the command did not start'
command=$(ps -o pid= --ppid "$pid" | head -1 | tr -d ' ')
tt_keys C-z
tt_poll 5 test -e "$TT_DIR/job-stopped" || tt_fail_now 'job: the shell never saw the job stop'
tt_expect_match 'job: the scheduler stopped' "$(ps -o stat= -p "$pid")" '^T'
tt_expect_match 'job: its wrapper stopped' "$(ps -o stat= -p "$wrapper")" '^T'
tt_expect_match 'job: the command stopped' "$(ps -o stat= -p "$command")" '^T'
touch "$TT_DIR/job-fg"
tt_poll 5 running "$command" || tt_fail 'job: the command was not continued'
tt_poll 5 running "$pid" || tt_fail 'job: the scheduler was not continued'
tt_type 'after fg'
tt_keys Enter
tt_poll 5 test -s "$TT_DIR/answer.txt" || tt_fail 'job: continued, the command does not read'
tt_expect 'job: the command read after fg' "$(cat "$TT_DIR/answer.txt" 2>/dev/null)" 'after fg'
tt_wait_row 19 '  0 sh ask.sh' || tt_fail 'job: the screen did not come back'
tt_esc
tt_wait_exit || tt_fail_now 'job: the program did not end'
tt_expect 'job: exit status' "$TT_STATUS" 0
tt_stty_kept || tt_fail 'job: terminal modes not restored'
tt_stop
tt_finish
