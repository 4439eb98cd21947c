# The script's LIMIT: a command that outlasts it gets SIGTERM, and SIGKILL
# ten seconds later when it ignores that; nothing of its process group is
# left. A command still owns the terminal while it runs: it reads the keys.
source "$(dirname "$0")/lib.sh" "$@"

# Processes of the group that still run (ended ones an init never took
# count as gone).
group_left() { ps -eo pgid=,stat= | awk -v g="$1" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; }
log_has() { grep -qE "$1" "$TT_DIR/QV.LOG" 2>/dev/null; }

tt_write hang.sh <<'SH'
trap '' TERM
set -- $(cat /proc/$$/stat)
echo "$5" > hang.pgid
sleep 60 &
wait
echo "still here" > survived
SH
tt_write ask.sh <<'SH'
printf 'your answer: '
read -r answer
echo "$answer" > answer.txt
SH
tt_write_crlf QVTAKT.TKT <<'TKT'
LIMIT,0:00:02
10:00,sh hang.sh
10:30,sh ask.sh
TKT

tt_start -t '2026-03-14 09:59:57' LQV.LOG
tt_wait_row 4 '10:00:00 sh hang.sh' || tt_fail_now 'no task list'

# The hanging task at its minute, ignoring SIGTERM.
tt_poll 15 test -s "$TT_DIR/hang.pgid" || tt_fail_now 'the hanging task did not start'
group=$(cat "$TT_DIR/hang.pgid")
tt_poll 5 group_left "$group" || tt_fail 'no process group of the command'
sleep 4 # past the limit: SIGTERM came and was ignored
group_left "$group" || tt_fail 'the group ended before the kill was due'
tt_poll 20 log_has 'Programmende von <sh hang\.sh>' || tt_fail_now 'the command was never ended'
tt_expect_match 'the run ended by SIGKILL' "$(grep 'Programmende von <sh hang' "$TT_DIR/QV.LOG")" \
    '^10:00:1[2-5] Programmende von <sh hang\.sh>\. Exit Status : 521'$'\r''$'
group_left "$group" && tt_fail 'something of the process group is left' "$(ps -eo pgid,pid,stat,args | awk -v g="$group" '$1 == g')"
[ -e "$TT_DIR/survived" ] && tt_fail 'the command ran on after its limit'
tt_wait_text 'QV TAKT Version 1.0' || tt_fail 'the screen did not come back after the limit'
tt_wait_row 19 '521 sh hang.sh' || tt_fail 'the status line does not show the kill'

# A command that reads a key gets it: its group is the terminal's foreground.
tt_keys Down Enter
tt_wait_text 'your answer:' || tt_fail_now 'the command did not start'
tt_type 'forty two'
tt_keys Enter
tt_poll 5 test -s "$TT_DIR/answer.txt" || tt_fail 'the command could not read the terminal'
tt_expect 'the command read the keys' "$(tt_file answer.txt 2>/dev/null)" 'forty two'
tt_wait_row 19 '  0 sh ask.sh' || tt_fail 'the screen did not come back after the reading command'

tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_stty_kept || tt_fail 'terminal modes not restored'
tt_stop
tt_finish
