# The run journal across restarts: every run, start and end is a line in
# the state folder; the next start records the minutes no scheduler ran as
# missed, and its history holds the runs before and those missed minutes
# (in their own colour), Enter on one running it again. A clock moved far
# ahead while a command runs leaves the skipped tasks missed, not run.
source "$(dirname "$0")/lib.sh" "$@"

journal_path() { echo "$STATE_DIRECTORY/$(realpath -m "$TT_DIR/QVTAKT.TKT" | tr / %).runs"; }
# The journal's kinds, statuses and commands, one line each: "kind status command".
journal_rows() { awk -F'\t' '{ print $2, $3, $5 }' "$(journal_path)"; }
journal_has() { journal_rows | grep -qxF -- "$1"; }
window_row() { tt_cells "$1" 3 41; }
all_of() { printf "$1"'%.0s ' $(seq 41) | sed 's/ $//'; }

tt_write QVTAKT.TKT <<'TKT'
10:01,echo one>>ran
10:30,echo missed>>ran
13:00,echo thirteen>>ran
14:00,echo fourteen>>ran
TKT

# --- A first run: start, a run by the clock, end ------------------------------
TZ_SET=(-e TZ=Europe/Berlin)
tt_start "${TZ_SET[@]}" -t '2026-03-14 10:00:55'
tt_wait_row 4 '10:01:00 echo one>>ran' || tt_fail_now 'no task list'
tt_wait_runs 1 15 'the 10:01 task did not run'
tt_wait_row 19 '  0 echo one>>ran' || tt_fail 'the run was not shown'
tt_esc
tt_wait_exit || tt_fail_now 'the first run did not end'
tt_expect 'journal of the first run' "$(journal_rows)" "$(printf '%s\n' \
    'start - -' 'clock 0 echo one>>ran' 'end - -')"
tt_expect_match 'a line: ISO start with offset, kind, status, duration, command' \
    "$(sed -n 2p "$(journal_path)")" \
    $'^2026-03-14T10:01:0[0-2]\\+01:00\tclock\t0\t[0-9]+\\.[0-9]{3}\techo one>>ran$'
tt_expect 'the folder only the user can enter' "$(stat -c %a "$STATE_DIRECTORY")" 700
tt_stop

# --- The next start, after 10:30 passed: missed, and the history holds both ---
tt_start "${TZ_SET[@]}" -t '2026-03-14 10:45:00'
tt_wait_row 4 '10:01:00 echo one>>ran' || tt_fail_now 'no task list after the restart'
tt_expect 'the missed minute is on record before the start' \
    "$(journal_rows | tail -n 2)" "$(printf '%s\n' 'missed - echo missed>>ran' 'start - -')"
tt_expect 'nothing is caught up' "$(tt_ran)" 'one'
tt_keys Tab
tt_wait_row 3 '[ Verlauf ]' || tt_fail_now 'Tab did not show the history'
tt_expect 'the missed minute on top' "$(window_row 4)" \
    "$(printf '%-41s' '14.03. 10:30:00 --- echo missed>>ran')"
tt_expect_match 'the run of the first scheduler below it' "$(window_row 5)" \
    '^14\.03\. 10:01:0[0-2]   0 echo one>>ran +$'
tt_expect 'the bar on the missed row' "$(tt_attr 4 3 41)" "$(all_of 70)"
tt_keys Down
tt_poll 5 test "$(tt_attr 4 3 41)" = "$(all_of 1E)" ||
    tt_fail 'a missed row in yellow on blue' "$(tt_attr 4 3 41)"
tt_expect 'the bar moved to the run below' "$(tt_attr 5 3 41)" "$(all_of 70)"
tt_keys Up Enter
tt_wait_runs 2 10 'Enter on the missed row did not run its command'
tt_expect 'its command ran' "$(tt_ran)" 'one missed'
tt_poll 5 journal_has 'again 0 echo missed>>ran' || tt_fail 'the run again is on record'
tt_keys Tab
tt_wait_row 3 '[ Task Liste ]' || tt_fail 'back to the list'
tt_esc
tt_wait_exit || tt_fail_now 'the second run did not end'
tt_stop

# --- A clock moved hours ahead while a command runs -----------------------------
tt_write QVTAKT.TKT <<'TKT'
12:00,touch s&&sleep 4&&echo long>>ran
13:00,echo thirteen>>ran
14:00,echo fourteen>>ran
16:01,echo after>>ran
TKT
rm -f "$TT_DIR/ran"
tt_start_moving "${TZ_SET[@]}" -t '2026-03-14 11:59:57'
tt_wait_row 4 '12:00:00 touch s' || tt_fail_now 'no task list for the moved clock'
# The clock moves while the command sleeps.
tt_poll 10 test -e "$TT_DIR/s" || tt_fail_now 'the 12:00 command did not start'
tt_set_clock '2026-03-14 16:00:50'
tt_wait_runs 1 15 'the long command did not end'
tt_wait_runs 2 30 'the 16:01 task did not run'
tt_expect 'only the long command and the minute after the change ran' "$(tt_ran)" 'long after'
tt_expect 'the skipped tasks are missed, in time order' \
    "$(journal_rows | grep -v '^start\|^end')" "$(printf '%s\n' \
        'clock 0 echo one>>ran' 'missed - echo missed>>ran' 'again 0 echo missed>>ran' \
        'clock 0 touch s&&sleep 4&&echo long>>ran' 'missed - echo thirteen>>ran' \
        'missed - echo fourteen>>ran' 'clock 0 echo after>>ran')"
tt_keys Tab
tt_wait_row 3 '[ Verlauf ]' || tt_fail_now 'no history after the moved clock'
tt_expect_match 'the run after the change on top' "$(window_row 4)" '^14\.03\. 16:01:0[0-2]   0 echo after>>ran'
tt_expect 'then the missed minutes' "$(window_row 5)" \
    "$(printf '%-41s' '14.03. 14:00:00 --- echo fourteen>>ran')"
tt_expect 'in their attribute' "$(tt_attr 5 3 41)" "$(all_of 1E)"
tt_keys Tab
tt_esc
tt_wait_exit || tt_fail 'the third run did not end'
tt_stop

# --- A journal with no place: told once in the status line, nothing else ------
echo 'a file where the folder should be' >"$TT_DIR/taken"
tt_start -e STATE_DIRECTORY="$TT_DIR/taken" -t '2026-03-14 16:10:00'
tt_wait_row 19 'Journal: ' || tt_fail_now 'the journal fault was not told'
tt_expect_match 'why, in the status line' "$(tt_cells 19 3 41)" '^Journal: not a folder *$'
tt_esc
tt_wait_exit || tt_fail 'the scheduler with no journal did not end'
tt_expect 'it still ends well' "$TT_STATUS" 0
tt_stop

# --- SIGTERM ends in order: its end is on record, so the next start misses
# --- nothing before it; after SIGKILL the last line stands for the end.
tt_start -e TZ=Europe/Berlin -t '2026-03-14 16:20:00'
tt_wait_text '13:00:00 echo thirteen' || tt_fail_now 'no screen for SIGTERM'
tt_poll 5 test "$(journal_rows | tail -n 1)" = 'start - -' || tt_fail 'the start on record'
kill -TERM "$(tt_wrapped_pid)"
tt_wait_exit || tt_fail_now 'SIGTERM did not end the scheduler'
tt_expect 'the end on record after SIGTERM' "$(journal_rows | tail -n 1)" 'end - -'
tt_stop
tt_start -e TZ=Europe/Berlin -t '2026-03-14 16:25:00'
tt_wait_text '13:00:00 echo thirteen' || tt_fail_now 'no screen for SIGKILL'
tt_poll 5 test "$(journal_rows | tail -n 1)" = 'start - -' || tt_fail 'the start on record'
kill -KILL "$(tt_wrapped_pid)"
tt_wait_exit || tt_fail_now 'SIGKILL did not end the scheduler'
tt_expect 'no end after SIGKILL, only whole lines' \
    "$(journal_rows | tail -n 2 | tr '\n' '|')" 'end - -|start - -|'
tt_finish
