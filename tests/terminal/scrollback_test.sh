# Nothing of the scheduler's screen in any scrollback, and one leave of the
# screen at every end: tmux with terminals that have no alternate screen
# (TERM=linux, ansi, vt100; tmux keeps a screen erased whole, scroll-on-clear
# being on by default) and GNU screen (its history read with hardcopy -h),
# through a run by Enter, the screen saver and the end; a command's output
# does go into the scrollback, pushed up when the screen comes back. On tmux's
# own terminal the pane's bytes show each end (Esc, a LOGOFF task, the logoff
# time) leaving the alternate screen once, with nothing painted after it.
source "$(dirname "$0")/lib.sh" "$@"

START='2026-03-14 10:00:00'
tt_write QVTAKT.TKT <<'TKT'
12:00,seq 1 40
TKT

# Copies of our screen in the pane's history and on it.
copies() { tmux_ capture-pane -p -N -t tt -S - -E - | grep -c 'QV TAKT Version'; }
# The numbers 1 to 40 that the pane and its history hold, each on its line.
numbers_kept() {
    tmux_ capture-pane -p -N -t tt -S - -E - | sed 's/ *$//' | grep -xE '[0-9]+' |
        awk '$1 >= 1 && $1 <= 40' | sort -un | wc -l
}
# Runs the marked task by Enter, waits for the screen to come back, ends by Esc.
run_by_enter_and_end() { # CASE
    tt_keys Enter
    tt_wait_row 19 '0 seq 1 40' 10 || tt_fail "$1: the command did not run"
    tt_esc
}

# --- tmux, terminals without an alternate screen, scroll-on-clear on ---------
for term in linux ansi vt100; do
    tt_start -T "$term" -t "$START" SS3
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now "$term: no screen"
    tt_wait_gone 'QV TAKT Version 1.0' 10 || tt_fail "$term: the saver did not start"
    tt_keys Down # wakes the screen
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now "$term: the saver did not end"
    run_by_enter_and_end "$term"
    tt_wait_exit || tt_fail_now "$term: Esc did not end the scheduler"
    tt_expect "$term: exit status" "$TT_STATUS" 0
    tt_expect "$term: no copy of the screen in the scrollback" "$(copies)" 0
    tt_expect "$term: the command's 40 lines all kept" "$(numbers_kept)" 40
    tt_stop
done

# --- GNU screen: its history holds nothing of ours --------------------------
if command -v screen >/dev/null; then
    printf 'startup_message off\nautodetach off\ndefscrollback 1000\n' >"$TT_DIR/screenrc"
    mkdir -m 700 "$TT_DIR/.screen"
    inner="env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1"
    inner+=" faketime -f '@$START' $(printf %q "$TT_BIN") SS3; echo \$? >screen-status; exec sleep 600"
    tt_start_cmd -e SCREENDIR="$TT_DIR/.screen" -- screen -S qvtt -c "$TT_DIR/screenrc" sh -c "$inner"
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'GNU screen: no screen'
    tt_wait_gone 'QV TAKT Version 1.0' 10 || tt_fail 'GNU screen: the saver did not start'
    tt_keys Down
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'GNU screen: the saver did not end'
    run_by_enter_and_end 'GNU screen'
    tt_poll 10 test -s "$TT_DIR/screen-status" || tt_fail_now 'GNU screen: Esc did not end'
    tt_expect 'GNU screen: exit status' "$(cat "$TT_DIR/screen-status")" 0
    SCREENDIR="$TT_DIR/.screen" screen -S qvtt -X hardcopy -h "$TT_DIR/hardcopy"
    tt_poll 5 test -s "$TT_DIR/hardcopy" || tt_fail_now 'GNU screen: no hardcopy'
    tt_expect 'GNU screen: no copy of the screen in its history' \
        "$(grep -a -c 'QV TAKT Version' "$TT_DIR/hardcopy")" 0
    tt_expect "GNU screen: the command's 40 lines all kept" \
        "$(sed 's/ *$//' "$TT_DIR/hardcopy" | grep -a -xE '[0-9]+' | awk '$1 >= 1 && $1 <= 40' |
            sort -un | wc -l)" 40
    tt_stop
else
    echo 'skipped: GNU screen is not installed (Debian: screen)'
fi

# --- Every end leaves the alternate screen once, and paints nothing after ----
for how in Esc task time; do
    case $how in
    Esc) tt_write QVTAKT.TKT <<<'12:00,true' && tt_start -t "$START" ;;
    task) tt_write QVTAKT.TKT <<<'10:01,LOGOFF' && tt_start -t '2026-03-14 10:00:56' ;;
    time) tt_write QVTAKT.TKT <<<'12:00,true' && tt_start -t '2026-03-14 10:00:56' LOG10:01 ;;
    esac
    tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now "$how: no screen"
    tmux_ pipe-pane -o -t tt "cat >>$(printf %q "$TT_DIR/$how.bytes")"
    [ "$how" = Esc ] && tt_esc
    tt_wait_exit 20 || tt_fail_now "$how: no end"
    tt_expect "$how: exit status" "$TT_STATUS" 0
    tt_poll 3 test -s "$TT_DIR/$how.bytes" || tt_fail "$how: nothing recorded"
    tt_expect "$how: the alternate screen left once" \
        "$(grep -a -o -F $'\e[?1049l' "$TT_DIR/$how.bytes" | wc -l)" 1
    after=$(perl -0777 -ne 'print $1 if /\e\[\?1049l(.*)\z/s' "$TT_DIR/$how.bytes")
    tt_expect "$how: not entered again" "$(grep -c -F $'\e[?1049h' <<<"$after")" 0
    tt_expect "$how: no colour painted after leaving" \
        "$(perl -ne 'print "$1\n" while /\e\[([0-9;]*[34][0-9]m)/g' <<<"$after" | wc -l)" 0
    tt_stop
done
tt_finish
