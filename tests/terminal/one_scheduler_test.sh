# One scheduler a script: a second one started on the script the first runs,
# by another name (a link, other letters, after an editor's rename), ends at
# once with the first one's number and status 1, never touching the screen;
# CHECK still answers; once the first has ended a new one starts.
source "$(dirname "$0")/lib.sh" "$@"

tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,echo late
TKT
ln -s QVTAKT.TKT "$TT_DIR/NIGHT.TKT"

tt_start
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
pid=$(tt_wrapped_pid) || tt_fail_now 'no process of the first scheduler'
first_screen=$(tt_screen)

# The second in a window of its own (a terminal, as a scheduler needs), in
# the same folder and state folder; its status, its standard error, and
# every byte it wrote to its terminal (recorded from before its start).
run_second() {
    local n=$1
    shift
    tmux_ new-window -d -t tt: -n "second$n" \
        "cd $(printf %q "$TT_DIR") && until [ -e go$n ]; do sleep 0.02; done; \
        STATE_DIRECTORY=$(printf %q "$TT_DIR/.state") $(printf '%q ' "$TT_BIN" "$@") 2>err$n; \
        echo \$? >status$n.tmp; mv status$n.tmp status$n; exec sleep 100000"
    tmux_ pipe-pane -t "tt:second$n" -o "cat >> $(printf %q "$TT_DIR/bytes$n")"
    touch "$TT_DIR/go$n"
    tt_poll 10 test -s "$TT_DIR/status$n" || tt_fail_now "second scheduler $n did not end"
}
wrote_nothing() { [ ! -s "$TT_DIR/bytes$1" ]; }

run_second 1
tt_expect 'the same name: status' "$(tt_file status1)" 1
tt_expect 'the same name: message' "$(tt_file err1)" "QVTAKT.TKT is already run by process $pid."

run_second 2 Fnight
tt_expect 'a link: status' "$(tt_file status2)" 1
tt_expect 'a link: message' "$(tt_file err2)" "NIGHT.TKT is already run by process $pid."

# An editor's save: a new file renamed over the script.
printf '23:00,echo later\r\n' >"$TT_DIR/QVTAKT.new"
mv "$TT_DIR/QVTAKT.new" "$TT_DIR/QVTAKT.TKT"
run_second 3 fqvtakt
tt_expect 'other letters, a replaced file: status' "$(tt_file status3)" 1
tt_expect 'other letters, a replaced file: message' "$(tt_file err3)" \
    "QVTAKT.TKT is already run by process $pid."

run_second 4 CHECK
tt_expect 'CHECK is not refused: status' "$(tt_file status4)" 0
tt_expect 'CHECK is not refused: its list' "$(tmux_ capture-pane -p -t tt:second4 | grep -v '^$')" \
    '23:00:00 echo later'
# Once the check's bytes came through the recording, those of the others
# would have too.
tt_poll 5 test -s "$TT_DIR/bytes4" || tt_fail 'the recording of a terminal records nothing'
for n in 1 2 3; do
    wrote_nothing $n || tt_fail "second scheduler $n wrote to its terminal" "$(od -c "$TT_DIR/bytes$n" | head -3)"
done

tt_wait_text '23:00:00 echo later' || tt_fail 'the first did not read its script again'
tt_expect 'the first screen is untouched' "$(tt_screen | sed 's/[0-9]//g' | head -4)" \
    "$(sed 's/[0-9]//g' <<<"$first_screen" | head -4)"
tt_esc
tt_wait_exit || tt_fail_now 'the first did not end'
tt_expect 'the first: exit status' "$TT_STATUS" 0

# Its lock went with its process: a new scheduler runs.
tt_start Fnight
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no new scheduler after the first ended'
tt_esc
tt_wait_exit || tt_fail_now 'the new one did not end'
tt_expect 'the new one: exit status' "$TT_STATUS" 0
tt_stop
tt_finish
