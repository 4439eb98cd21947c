# The screen on terminals of other sizes: 24 rows leave out row 23, a
# smaller terminal shows a notice while scheduling goes on, and the cells
# around the screen in a larger one keep the terminal's own colours.
source "$(dirname "$0")/lib.sh" "$@"

mapfile -t PICTURE <"$(dirname "$0")/../unit/screen/data/screen_frame.txt"

tt_write_crlf QVTAKT.TKT <<'TKT'
10:01,echo ran >ran.txt
TKT

# --- 80 x 24: rows 0-22, then row 24 ----------------------------------------------
tt_start -y 24 NSS
tt_wait_row 23 '0:00:0' || tt_fail_now 'no elapsed time on the last row'
for row in 0 1 2 3 13 20 21 22; do
    tt_expect "24 rows: row $row" "$(tt_glyphs "$row")" "${PICTURE[$row]}"
done
tt_expect '24 rows: the banner on the last row' "$(tt_cells 23 0 60)" \
    " Nächste 10:01 echo ran >ran.txt${PICTURE[24]:32:28}"
tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_expect '24 rows: exit status' "$TT_STATUS" 0

# --- 80 x 20, a task runs, then 80 x 25 -------------------------------------------
tt_start -t '2026-03-14 10:00:56' -y 20 NSS LQV.LOG
tt_wait_row 0 '80 × 24' || tt_fail_now 'no notice of the size needed'
tt_expect 'too small: the notice alone' "$(tt_screen | tr -d ' \n')" "$(tt_row 0 | tr -d ' ')"
tt_poll 10 test -s "$TT_DIR/ran.txt" || tt_fail 'too small: the task did not run'
tt_poll 5 grep -qs 'echo ran' "$TT_DIR/QV.LOG" || tt_fail 'too small: nothing logged'
tmux_ resize-window -t tt -x 80 -y 25
tt_wait_row 3 'Task Liste' 5 || tt_fail_now 'grown: no screen'
for row in 0 3 21 22 23; do
    tt_expect "grown: row $row" "$(tt_glyphs "$row")" "${PICTURE[$row]}"
done
tt_expect 'grown: the banner' "$(tt_cells 24 0 60)" " Nächste 10:01 echo ran >ran.txt${PICTURE[24]:32:28}"
tt_wait_row 19 'echo ran' || tt_fail 'grown: no status of the run'
tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_expect 'too small, then grown: exit status' "$TT_STATUS" 0

# --- 100 x 27: the margin in the terminal's default colours -------------------------
tt_start -x 100 -y 27 NSS
tt_wait_row 25 '0:00:0' || tt_fail_now 'no centred screen'
# A cell in default colours carries no colour in the capture; one painted
# black (40) or grey on black (37) does.
margin_colours() {
    tmux_ capture-pane -p -e -N -t tt -S "$1" -E "$1" | grep -c $'\e\\[[0-9;]*\\(3[0-7]\\|4[0-7]\\|[34]8;\\)'
}
tt_expect 'margin above the screen: default colours' "$(margin_colours 0)" 0
tt_expect 'margin below the screen: default colours' "$(margin_colours 26)" 0
tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_finish
