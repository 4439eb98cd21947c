# What a command leaves on the terminal reaches neither the scheduler's
# screen nor the shell: colours, the line-drawing set, mouse reporting,
# autowrap off; keys typed during it are dropped. Ctrl-L repaints over what a
# background job wrote.
source "$(dirname "$0")/lib.sh" "$@"

mapfile -t PICTURE <"$(dirname "$0")/../unit/screen/data/screen_frame.txt"

# The run ends with a line of the shell, printed after the program.
start_then_shell_line() {
    tt_start_cmd -- sh -c '"$@"; echo "after the end"' sh \
        env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
        faketime -f '@2026-03-14 10:00:00' "$TT_BIN" NSS
}
flag() { tmux_ display-message -p -t tt "#{$1}"; }
flag_is() { [ "$(flag "$1")" = "$2" ]; }
runs() { wc -l <"$TT_DIR/runs.txt" 2>/dev/null || echo 0; }
bar_on_second() { [ "$(tt_attr 5 3)" = 70 ] && [ "$(tt_attr 4 3)" = 1F ]; }

tt_write leave.sh <<'SH'
echo run >>runs.txt
printf '\033[31m\033[43m\033(0\033[?1003h\033[?7l'
sleep 1
SH
tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,sh leave.sh
23:30,true
TKT

start_then_shell_line
tt_wait_row 4 '23:00:00 sh leave.sh' || tt_fail_now 'no task list'
tt_keys Enter
tt_poll 5 flag_is mouse_all_flag 1 || tt_fail_now 'the command did not set its modes'
tt_keys Enter # typed ahead: the command does not read it
tt_wait_row 3 'Task Liste' || tt_fail_now 'the screen did not come back'
for row in 0 1 2 3 20 21 22 23; do
    tt_expect "after the command: row $row" "$(tt_glyphs "$row")" "${PICTURE[$row]}"
done
tt_expect 'after the command: title attributes' "$(tt_attr 0 0 3)" '4E 4E 4E'
# The scheduler's own reporting (presses only) is back, not the command's.
tt_expect "after the command: the command's mouse reporting off" "$(flag mouse_all_flag)" 0
tt_expect "after the command: the scheduler's mouse reporting" "$(flag mouse_standard_flag)" 1
tt_expect 'after the command: autowrap on' "$(flag wrap_flag)" 1

# Keys are served in order: had the Enter been kept, the task would have run
# again before the bar moved.
tt_keys Down
tt_poll 5 bar_on_second || tt_fail 'the bar did not move'
tt_expect 'the typed-ahead Enter ran nothing' "$(runs)" 1

tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_wait_text 'after the end' || tt_fail_now 'no shell line'
shell_row=$(($(tt_screen | grep -n 'after the end' | head -1 | cut -d: -f1) - 1))
tt_expect 'the shell: plain letters' "$(tt_glyphs "$shell_row")" 'after the end'
tt_expect 'the shell: default colours' "$(tt_attr "$shell_row" 0 3)" '07 07 07'
tt_expect 'the shell: mouse reporting off' "$(flag mouse_any_flag)" 0
tt_expect 'the shell: autowrap on' "$(flag wrap_flag)" 1
tt_stty_kept || tt_fail 'terminal modes changed'
tt_stop

# --- Ctrl-L repaints over a background job's output ----------------------------
tt_write damage.sh <<'SH'
(sleep 1 && printf '\033[12HDAMAGE') &
SH
tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,sh damage.sh
TKT
tt_start NSS
tt_wait_row 4 '23:00:00 sh damage.sh' || tt_fail_now 'no task list'
tt_keys Enter
tt_wait_text DAMAGE || tt_fail_now 'the background job wrote nothing'
tt_keys C-l
tt_wait_gone DAMAGE 5 || tt_fail 'Ctrl-L did not repaint'
for row in 0 3 20 21 22 23; do
    tt_expect "after Ctrl-L: row $row" "$(tt_glyphs "$row")" "${PICTURE[$row]}"
done
tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_expect 'exit status' "$TT_STATUS" 0
tt_finish
