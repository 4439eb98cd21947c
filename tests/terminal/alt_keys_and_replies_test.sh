# Alt with a key that has no code, a terminal's replies and a character the
# code page lacks are no keys and leave the scheduler running; Alt-X and
# Alt-F4 end it. A TERM that cannot show the screen is named and refused.
source "$(dirname "$0")/lib.sh" "$@"

tt_write_crlf QVTAKT.TKT <<'TKT'
23:00,true
23:30,true
TKT

bar_on() { [ "$(tt_attr "$1" 3)" = 70 ]; }
# Keys are served in order: Down moving the bar shows that what came before
# it ended nothing.
expect_still_running() {
    local description=$1 row=$2
    tt_keys "$3"
    tt_poll 5 bar_on "$row" || tt_fail "$description: the bar did not move"
    tt_exited && tt_fail_now "$description: the scheduler ended"
    echo "ok: $description"
}
hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' ' '; }
send_bytes() {
    # shellcheck disable=SC2046
    tmux_ send-keys -t tt -H $(hex "$1")
    sleep 0.1
}

tt_start NSS
tt_wait_row 4 '23:00:00 true' || tt_fail_now 'no task list'
for chord in M-Enter M-Space M-. 'M-]' M-BSpace; do
    tt_keys "$chord"
    sleep 0.1
done
expect_still_running 'Alt-Enter, Alt-Space, Alt-., Alt-], Alt-Backspace' 5 Down
send_bytes $'\e]11;rgb:0000/0000/0000\a\e]10;rgb:ffff/ffff/ffff\e\\\e[24;80R\eP1$r0m\e\\'
tt_type 'ø'
expect_still_running 'OSC replies, a position report, a DCS reply, ø' 4 Up
tt_keys M-x
tt_wait_exit || tt_fail_now 'no end on Alt-X'
tt_expect 'Alt-X: exit status' "$TT_STATUS" 0

tt_start NSS
tt_wait_row 4 '23:00:00 true' || tt_fail_now 'no task list'
tt_keys M-F4
tt_wait_exit || tt_fail_now 'no end on Alt-F4'
tt_expect 'Alt-F4: exit status' "$TT_STATUS" 0

# --- Terminals that cannot show the screen ------------------------------------
refused() {
    local description=$1 named=$2
    shift 2
    tt_wait_exit || tt_fail_now "$description: no end"
    tt_expect "$description: status" "$TT_STATUS" 1
    tt_expect "$description: message" "$(tt_screen | grep qvtakt)" \
        "qvtakt: the terminal ($named) cannot show the screen"
}
tt_start -T dumb NSS
refused 'TERM=dumb' 'TERM=dumb'
tt_start -T no-such-terminal NSS
refused 'an unknown TERM' 'TERM=no-such-terminal'
tt_start_cmd -- env -u TERM "$TT_BIN" NSS
refused 'TERM not set' 'TERM not set'
tt_finish
