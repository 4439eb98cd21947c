# The bar in a long task list as a person sees it: Up, Down, Home, End, PgUp
# and PgDn move it (attribute 70h on the bar's row, 1Fh elsewhere) and page
# or scroll the window, rows 4-17 of the screen.
source "$(dirname "$0")/lib.sh" "$@"

for i in $(seq -w 1 40); do
    printf '23:%s,echo task %s\n' "$i" "$i"
done | tt_write_crlf QVTAKT.TKT

entry() { printf '23:%s:00 echo task %s' "$1" "$1"; }
# The bar is on screen row R, which shows item N, and on no other row.
bar_on() {
    local row=$1 item=$2 r
    tt_row_has "$row" "$(entry "$item")" || return 1
    for ((r = 4; r <= 17; r++)); do
        if [ "$r" = "$row" ]; then
            [ "$(tt_attr "$r" 3)" = 70 ] && [ "$(tt_attr "$r" 43)" = 70 ] || return 1
        else
            [ "$(tt_attr "$r" 3)" = 1F ] || return 1
        fi
    done
}
step() {
    local description=$1 row=$2 item=$3 first=$4
    shift 4
    tt_keys "$@"
    if ! tt_poll 5 bar_on "$row" "$item"; then
        tt_fail "$description: bar on row $row with item $item" "$(tt_screen)"
        return
    fi
    tt_expect "$description: first row" "$(tt_cells 4 3 21)" "$(entry "$first")"
}

tt_start -t '2026-03-14 10:00:00' NSS
tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
tt_poll 5 bar_on 4 01 || tt_fail_now 'the bar starts on the first item'
tt_expect 'list row padded to the window' "$(tt_cells 4 2 43)" \
    "║$(entry 01)$(printf '%20s' '')║"

step 'Down x3' 7 04 01 Down Down Down
step 'PgDn shows the last page, bar kept on its row' 7 30 27 PageDown
step 'PgDn again: the last item' 17 40 27 PageDown
step 'Home' 4 01 01 Home
step 'Up on the first item' 4 01 01 Up
step 'End' 17 40 27 End
step 'Down on the last item' 17 40 27 Down
step 'Up within the window' 16 39 27 Up
step 'PgUp a whole page' 16 25 13 PageUp
step 'PgUp onto the first page' 14 11 01 PageUp
step 'PgUp to the top' 4 01 01 PageUp
step 'Down x13 to the window bottom' 17 14 01 Down Down Down Down Down Down Down Down Down \
    Down Down Down Down
step 'Down scrolls one row' 17 15 02 Down
tt_expect 'the row that came in' "$(tt_cells 17 3 21)" "$(entry 15)"
tt_expect 'the row above it' "$(tt_cells 16 3 21)" "$(entry 14)"
step 'Up x13 to the window top' 4 02 02 Up Up Up Up Up Up Up Up Up Up Up Up Up
step 'Up scrolls back' 4 01 01 Up

tt_esc
tt_wait_exit || tt_fail_now 'no end on Esc'
tt_expect 'exit status' "$TT_STATUS" 0
tt_expect 'no task ran' "$(ls "$TT_DIR")" QVTAKT.TKT
tt_finish
