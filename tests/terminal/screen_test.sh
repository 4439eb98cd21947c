# The drawn screen as the operator sees it: every static element and every
# info value at its row, column and attribute, in colour, monochrome (M and
# NO_COLOR), on an 8-colour terminal and in a C locale; centring, clipping and
# resize; the terminal as it was found after the end.
source "$(dirname "$0")/lib.sh" "$@"

# The screen after drawScreenFrame: 25 rows of glyphs, 25 rows of attribute
# letters (P panel, B bar, L label, s shadow).
mapfile -t PICTURE <"$(dirname "$0")/../unit/screen/data/screen_frame.txt"
[ "${#PICTURE[@]}" -eq 50 ] || tt_fail_now 'picture of the screen not found'

tt_write_crlf QVTAKT.TKT <<'TKT'
; two tasks, far from the start time
10:05,echo hallo
11:00,dir
TKT
cp "$TT_DIR/QVTAKT.TKT" "$TT_DIR/NACHT.TKT"

# Expected rows: the picture with values laid over it. A "?" in a row leaves
# the cell unchecked (live fields, the pick-list window, the status text).
expect_picture() {
    EXPECT_TEXT=("${PICTURE[@]:0:25}")
    EXPECT_ATTR=("${PICTURE[@]:25:25}")
    local row
    for row in $(seq 4 17); do
        overlay "$row" 3 "$(printf '%41s' '' | tr ' ' '?')" '?'
    done
    overlay 19 5 '????????????????????' '?'
    overlay 5 66 '????????' '?'    # clock
    overlay 11 66 '?????' '?'      # saver countdown
    overlay 24 70 '????????' '?'   # time since start
    overlay 24 1 'Nächste 10:05 echo hallo' B # the next run
}

# overlay ROW COLUMN TEXT LETTER
overlay() {
    local row=$1 column=$2 text=$3 letter=$4
    local length=${#text}
    local letters
    letters=$(printf "%${length}s" '' | tr ' ' "$letter")
    local old=${EXPECT_TEXT[$row]}
    EXPECT_TEXT[$row]="${old:0:$column}$text${old:$((column + length))}"
    old=${EXPECT_ATTR[$row]}
    EXPECT_ATTR[$row]="${old:0:$column}$letters${old:$((column + length))}"
}

# Box characters as the terminal's line-drawing set shows them (C locale).
declare -A NARROW=([╔]=┌ [╗]=┐ [╚]=└ [╝]=┘ [═]=─ [║]=│ [╟]=├ [ä]=a)

# check_screen LABEL PANEL BAR LABELATTR [narrow]
check_screen() {
    local label=$1 narrow=${5:-}
    local -A hex=([P]=$2 [B]=$3 [L]=$4 [s]=07)
    local row column
    for row in $(seq 0 24); do
        local text attrs
        text=$(tt_glyphs "$row")
        read -r -a attrs <<<"$(tt_attrs "$row")"
        local want=${EXPECT_TEXT[$row]} letters=${EXPECT_ATTR[$row]}
        local got_text='' want_text='' got_attr='' want_attr=''
        for column in $(seq 0 79); do
            local c=${want:$column:1} a=${letters:$column:1}
            if [ "$c" != '?' ]; then
                [ -n "$narrow" ] && [ -n "${NARROW[$c]:-}" ] && c=${NARROW[$c]}
                want_text+=$c
                got_text+=${text:$column:1}
            fi
            if [ "$a" != '?' ]; then
                want_attr+="${hex[$a]} "
                got_attr+="${attrs[$column]:-none} "
            fi
        done
        tt_expect "$label: row $row text" "$got_text" "$want_text"
        tt_expect "$label: row $row attributes" "$got_attr" "$want_attr"
    done
}

# The live parts: the faked clock, a countdown, the elapsed time.
check_live() {
    local label=$1
    tt_expect_match "$label: clock from the faked time" "$(tt_cells 5 66 8)" "^$2$"
    tt_expect_match "$label: elapsed time" "$(tt_cells 24 70 8)" '^ 0:00:0[0-9]$'
}

# Ends the run with Esc and checks the terminal is as it was found.
end_run() {
    local label=$1
    tt_esc
    tt_wait_exit || tt_fail_now "$label: the program did not end"
    tt_expect "$label: exit status" "$TT_STATUS" 0
    tt_expect "$label: normal screen again" "$(tt_alternate)" 0
    tt_expect_match "$label: cursor visible" "$(tt_cursor)" '^visible '
    tt_stty_kept || tt_fail "$label: terminal modes changed"
    tt_stop
}

start_and_wait() {
    tt_start "$@"
    # The elapsed-time field appears with the first live-field tick, after
    # the whole screen has been drawn.
    tt_wait_row 24 '0:00:0' || tt_fail_now "no screen: $*"
}

# --- Colour, with the default values ---------------------------------------
expect_picture
overlay 6 66 'nicht def.' P
overlay 7 66 '14.03.26' P
overlay 9 66 'QVTAKT' P
overlay 10 66 'unbenutzt' P
start_and_wait -t '2026-03-14 10:00:00'
check_screen colour 1F 4E 17
check_live colour '10:00:0[0-9]'
tt_expect_match 'colour: countdown' "$(tt_cells 11 66 5)" '^ *1[78][0-9]$'
tt_expect 'colour: the tasks in the list' "$(tt_cells 4 3 19)/$(tt_cells 5 3 12)" \
    '10:05:00 echo hallo/11:00:00 dir'
tt_expect_match 'colour: cursor hidden while running' "$(tt_cursor)" '^hidden '
end_run colour

# --- Monochrome: the M option, and a terminal asked for no colour ----------
start_and_wait -t '2026-03-14 10:00:00' M
check_screen 'M option' 0F 70 07
end_run 'M option'

start_and_wait -t '2026-03-14 10:00:00' -e NO_COLOR=1
check_screen 'NO_COLOR' 0F 70 07
end_run 'NO_COLOR'

# --- Eight colours: bright as bold, the same attributes --------------------
# (screen's description has no back-colour erase, so every cell is sent and
# tmux can show its colours)
start_and_wait -t '2026-03-14 10:00:00' -T screen
check_screen '8 colours' 1F 4E 17
end_run '8 colours'

# --- C locale: the terminal's line drawing ---------------------------------
start_and_wait -t '2026-03-14 10:00:00' -l C
check_screen 'C locale' 1F 4E 17 narrow
end_run 'C locale'

# --- The other info values -------------------------------------------------
# A logoff time, a log book with a twelve-character name (over the frame and
# the shadow of the info box), no screen saver, another script file.
expect_picture
overlay 6 66 '23:59:00' P
overlay 7 66 '22.12.26' P
overlay 9 66 'NACHT' P
overlay 10 66 'ABCDEFGH.LOG' P
overlay 11 66 'unbenutzt' P
start_and_wait -t '2026-12-22 10:00:00' LOG23:59 LABCDEFGH.LOG NSS FNACHT
check_screen 'values' 1F 4E 17
check_live values '10:00:0[0-9]'
end_run values
[ -s "$TT_DIR/ABCDEFGH.LOG" ] || tt_fail 'values: the log book was not written'

# --- A larger terminal centres the screen, a smaller one shows a notice ----
tt_start -t '2026-03-14 10:00:00' -x 100 -y 31
tt_wait_row 27 '0:00:0' || tt_fail_now 'no centred screen'
tt_expect 'centred: title at row 3, column 10' "$(tt_cells 3 10 80)" "${PICTURE[0]}"
tt_expect 'centred: frame row' "$(tt_cells 6 10 80)" "${PICTURE[3]}"
tt_expect 'centred: title attribute' "$(tt_attr 3 9 3)" '07 4E 4E'
tt_expect 'centred: margin above' "$(tt_row 2 | tr -d ' ')" ''
tt_expect "centred: margin in the terminal's own colours" \
    "$(tmux_ capture-pane -e -p -t tt -S 2 -E 2 | tr -d ' ')" ''
tmux_ resize-window -t tt -x 80 -y 25
tt_wait_row 0 'QV TAKT Version 1.0' 5 || tt_fail 'resized: no repaint at the top'
tt_expect 'resized: frame row' "$(tt_row 3)" "${PICTURE[3]}"
tt_expect 'resized: banner' "$(tt_cells 24 0 60)" " Nächste 10:05 echo hallo${PICTURE[24]:25:35}"
tmux_ resize-window -t tt -x 60 -y 20
tt_wait_row 0 '80 × 24' 5 || tt_fail 'smaller: no notice of the size needed'
tt_expect 'smaller: only the notice' "$(tt_screen | tr -d ' \n')" \
    "$(tt_row 0 | tr -d ' ')"
tmux_ resize-window -t tt -x 80 -y 25
tt_wait_row 3 'Task Liste' 5 || tt_fail 'grown again: no screen'
tt_expect 'grown again: frame row' "$(tt_row 3)" "${PICTURE[3]}"
tt_expect 'grown again: the notice is gone' "$(tt_screen | grep -c '80 × 24')" 0
end_run resize

tt_finish
