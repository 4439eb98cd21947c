# The harness itself: attribute decoding, exit status, waiting and the clock.
source "$(dirname "$0")/lib.sh" "$@"

tt_write show.sh <<'SH'
printf '\033[H\033[2J'
printf '\033[97;44mAB\033[0m\033[1;33;41mCD\033[0m\033[7mEF\033[0m\033[38;5;12mG\033[5;36mH\033[0m ╔▒\n'
date '+%Y-%m-%d %H:%M'
read -r line
exit 3
SH
tt_start_cmd -- env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
    faketime -f '@2026-12-22 23:59:00' sh show.sh
tt_wait_text '2026-12-22 23:59' || tt_fail_now 'the faked clock'
tt_expect 'row text' "$(tt_cells 0 0 10)" 'ABCDEFGH ╔'
tt_expect 'box and shade characters' "$(tt_cells 0 9 2)" '╔▒'
# 97;44 bright white on blue; 1;33;41 bold yellow on red; reverse of the
# defaults; 256-colour index 12 (bright blue); blink cyan; default.
tt_expect 'attributes' "$(tt_attr 0 0 10)" '1F 1F 4E 4E 70 70 09 83 07 07'
tt_keys Enter
tt_wait_exit || tt_fail_now 'no end'
tt_expect 'exit status through the wrapper' "$TT_STATUS" 3
tt_stty_kept || tt_fail 'stty unchanged by a plain shell script'
tt_finish
