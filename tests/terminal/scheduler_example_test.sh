# The example script of the distribution loads as it is and lists its tasks
# in time order, LOGOFF last.
source "$(dirname "$0")/lib.sh" "$@"

tt_write QVTAKT.TKT <"$(dirname "$0")/../../examples/QVTAKT.TKT"
tt_start
tt_wait_row 4 '08:00:00 date && sleep 5' || tt_fail_now 'the example script did not load'
tt_expect 'first task' "$(tt_cells 4 3 41)" "$(printf '%-41s' '08:00:00 date && sleep 5')"
entries=()
for row in $(seq 4 17); do
    cells=$(tt_cells "$row" 3 41)
    [ -n "${cells// /}" ] && entries+=("$cells")
done
tt_expect 'number of tasks' "${#entries[@]}" 8
tt_expect 'LOGOFF is the last task' "${entries[-1]-}" "$(printf '%-41s' '23:00:00 LOGOFF')"
tt_expect 'tasks of one minute in command order' "${entries[1]-} | ${entries[2]-}" \
    "$(printf '%-41s | %-41s' '12:00:00 echo Lunch time && sleep 5' \
        '12:00:00 echo not by the clock && sleep 5')"
tt_esc
tt_wait_exit || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_finish
