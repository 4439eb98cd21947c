# The history of the runs on Tab: in the task-list box under its own title,
# newest first, the failed runs in the warning attribute; Enter there runs
# the marked run's command again, a task due meanwhile runs and shows up,
# Esc goes back to the list with its bar where it was, and only a second
# Esc ends. In monochrome the failed rows stand out from the good ones too,
# and Alt-X ends from the history.
source "$(dirname "$0")/lib.sh" "$@"

log_lines() { sed 's/\r$//' "$TT_DIR/QV.LOG"; }
# The list window's row R, its 41 cells, as text and as attributes.
window_row() { tt_cells "$1" 3 41; }
window_attrs() { tt_attr "$1" 3 41; }
all_of() { printf "$1"'%.0s ' $(seq 41) | sed 's/ $//'; }
attrs_are() { [ "$(window_attrs "$1")" = "$(all_of "$2")" ]; }
# The title on the box's top edge, between its corners.
title_edge() { tt_cells 3 3 41; }
edges() { printf '═%.0s' $(seq "$1"); }
HISTORY_EDGE="$(edges 15)[ Verlauf ]$(edges 15)"
LIST_EDGE="$(edges 14)[ Task Liste ]$(edges 13)"

tt_write QVTAKT.TKT <<'TKT'
09:00,echo zero
09:30,echo good>>ran
10:01,echo bad>>ran && exit 3
TKT

# --- Colour: no run yet, then two runs, one failing, and Enter again --------
tt_start -t '2026-03-14 10:00:40' LQV.LOG
tt_wait_row 4 '09:00:00 echo zero' || tt_fail_now 'no task list'
tt_keys Tab
tt_wait_row 3 '[ Verlauf ]' || tt_fail_now 'Tab did not show the history'
tt_expect 'history title on the box edge' "$(title_edge)" "$HISTORY_EDGE"
tt_expect 'before any run one row' "$(window_row 4)" \
    "$(printf '%-41s' 'Noch kein Lauf')"
tt_expect 'a plain row: nothing to choose, no bar' "$(window_attrs 4)" "$(all_of 1F)"
tt_expect 'the key hint says what Tab and Esc do here' "$(tt_cells 24 47 21)" 'Tab Liste  Esc zurück'
tt_expect 'nothing below it' "$(window_row 5)" "$(printf '%41s' '')"
tt_keys Enter
sleep 0.5
tt_expect 'Enter on no run runs nothing' "$(tt_ran_lines)" 0
tt_keys Tab
tt_wait_row 3 '[ Task Liste ]' || tt_fail_now 'Tab did not go back to the list'
tt_expect 'list title as drawn at the start' "$(title_edge)" "$LIST_EDGE"
tt_expect 'the list'"'"'s key hint again' "$(tt_cells 24 47 21)" 'Tab Verlauf  Esc Ende'
tt_wait_row 4 '09:00:00 echo zero' || tt_fail 'the task list again'

# A run by Enter on the list, then the list's bar moved off the first task.
tt_keys Down Enter
tt_poll 10 tt_ran_count_is 1 || tt_fail_now 'Enter did not run the task'
tt_wait_row 19 '  0 echo good>>ran' || tt_fail 'status line of the run by Enter'
tt_keys Down
tt_poll 5 attrs_are 5 70 || tt_fail 'the list bar on the second task'
tt_keys Tab
tt_wait_row 3 '[ Verlauf ]' || tt_fail_now 'no history after a run'
tt_expect_match 'the run by Enter' "$(window_row 4)" \
    '^14\.03\. 10:00:[45][0-9]   0 echo good>>ran +$'
tt_expect 'its row in the bar' "$(window_attrs 4)" "$(all_of 70)"

# The clock's run at 10:01 comes while the history shows.
tt_poll 30 tt_ran_count_is 2 || tt_fail_now 'the task due while the history showed did not run'
tt_wait_row 4 '  3 echo bad>>ran' 15 || tt_fail_now 'the clock run did not show up'
tt_expect 'the clock run first, its start and status, cut at the box' "$(window_row 4)" \
    '14.03. 10:01:00   3 echo bad>>ran && exit'
tt_expect 'the older run below it' "$(tt_cells 5 3 13)" '14.03. 10:00:'
tt_expect_match 'the older run below it, whole' "$(window_row 5)" '   0 echo good>>ran +$'
tt_expect 'the failed run in white on red' "$(window_attrs 4)" "$(all_of 4F)"
tt_expect 'the bar stays on the run it marked' "$(window_attrs 5)" "$(all_of 70)"
tt_expect 'still the history' "$(title_edge)" "$HISTORY_EDGE"
tt_wait_row 19 '  3 echo bad>>ran &&' || tt_fail 'status line of the clock run'

# Enter on the marked (good) run runs its command again.
tt_keys Enter
tt_poll 10 tt_ran_count_is 3 || tt_fail_now 'Enter in the history did not run again'
tt_wait_row 6 '  0 echo good>>ran' || tt_fail_now 'the history after the run again'
tt_expect_match 'the run again first' "$(window_row 4)" '^14\.03\. 10:01:0[0-9]   0 echo good>>ran +$'
tt_expect 'the bar on the newest run' "$(window_attrs 4)" "$(all_of 70)"
tt_expect 'the failed run still in its attribute' "$(window_attrs 5)" "$(all_of 4F)"
tt_expect 'a good run in the rows attribute' "$(window_attrs 6)" "$(all_of 1F)"
tt_expect 'still the history after the run' "$(title_edge)" "$HISTORY_EDGE"
tt_expect 'the commands ran in order' "$(tt_ran)" 'good bad good'

# Esc goes back to the list, the bar where it was; a second Esc ends.
tt_esc
tt_wait_row 3 '[ Task Liste ]' || tt_fail_now 'Esc did not go back to the list'
tt_wait_row 4 '09:00:00 echo zero' || tt_fail 'the task list after Esc'
tt_expect 'the list bar where it was' "$(window_attrs 5)" "$(all_of 70)"
tt_expect 'the first task not marked' "$(window_attrs 4)" "$(all_of 1F)"
tt_expect 'Esc in the history did not end' "$(tt_exited && echo ended)" ''
tt_esc
tt_wait_exit || tt_fail_now 'the second Esc did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_stty_kept || tt_fail 'terminal modes not restored'
mapfile -t log < <(log_lines)
tt_expect 'log book: lines' "${#log[@]}" 9
tt_expect_match 'log book: the run again' "${log[5]-}" \
    '^10:01:0[0-9] Programmstart von <echo good>>ran>$'
tt_expect_match 'log book: its end' "${log[6]-}" \
    '^10:01:0[0-9] Programmende von <echo good>>ran>\. Exit Status :   0$'
tt_stop

# --- Monochrome: good rows as the list's, failed ones dim; Alt-X ends --------
rm -f "$TT_DIR/ran" "$TT_DIR/QV.LOG"
tt_start -t '2026-03-14 08:00:00' M
tt_wait_row 4 '09:00:00 echo zero' || tt_fail_now 'mono: no task list'
tt_keys Down Enter
tt_poll 10 tt_ran_count_is 1 || tt_fail_now 'mono: the good run'
tt_keys End Enter
tt_poll 10 tt_ran_count_is 2 || tt_fail_now 'mono: the failed run'
tt_wait_row 19 '  3 echo bad' || tt_fail 'mono: status line of the failed run'
tt_keys Tab
tt_wait_row 3 '[ Verlauf ]' || tt_fail_now 'mono: no history'
tt_wait_row 5 '  0 echo good>>ran' || tt_fail_now 'mono: two runs'
tt_keys Down
tt_poll 5 attrs_are 5 70 || tt_fail 'mono: Down in the history'
tt_expect 'mono: the failed run light grey on black' "$(window_attrs 4)" "$(all_of 07)"
tt_keys Up
tt_poll 5 attrs_are 4 70 || tt_fail 'mono: Up in the history'
tt_expect 'mono: a good run as the list rows' "$(window_attrs 5)" "$(all_of 0F)"
tt_expect 'mono: the bar' "$(window_attrs 4)" "$(all_of 70)"
tt_keys M-x
tt_wait_exit || tt_fail_now 'Alt-X did not end from the history'
tt_expect 'mono: exit status' "$TT_STATUS" 0
tt_stop
tt_finish
