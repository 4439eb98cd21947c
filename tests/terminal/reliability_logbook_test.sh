# The log book under a hard kill: `kill -9` while a command runs leaves the
# earlier contents, the start line and the run's start line whole on disk,
# and nothing else changed in the directory.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/reliability_lib.sh"

tt_write QVTAKT.TKT <<'TKT'
11:00,sleep 30
TKT
printf 'an earlier run\r\n' >"$TT_DIR/QV.LOG"
script_sum=$(md5sum <"$TT_DIR/QVTAKT.TKT")
visible_files() { (cd "$TT_DIR" && ls); }
files_before=$(visible_files)

rl_start LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_keys Enter
started() { grep -q 'Programmstart' "$TT_DIR/QV.LOG"; }
tt_poll 10 started || tt_fail_now 'the run was not logged'

pid=$(rl_program_pid) || tt_fail_now 'no process'
shell_pid=$(ps -o pid= --ppid "$pid" | head -1 | tr -d ' ')
command_pids="$shell_pid $(ps -o pid= --ppid "$shell_pid" | tr -d ' ')"
kill -KILL "$pid"
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'killed' "$TT_STATUS" 137
# shellcheck disable=SC2086
kill $command_pids 2>/dev/null

expected=$(printf 'an earlier run\r\n10:00:0X Start des Task Managers\r\n10:00:0X Programmstart von <sleep 30>\r\n' | od -c)
actual=$(sed -E 's/^10:00:0[0-9]/10:00:0X/' "$TT_DIR/QV.LOG" | od -c)
tt_expect 'the log book, byte for byte' "$actual" "$expected"
tt_expect 'the script unchanged' "$(md5sum <"$TT_DIR/QVTAKT.TKT")" "$script_sum"
tt_expect 'no other file' "$(visible_files)" "$files_before"
tt_finish
