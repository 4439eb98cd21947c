# ONFAIL: after a failed run its command runs as a run of its own, told by
# its environment what failed, where and when, and where the journal is;
# never after a good run or after itself. CHECK shows it first.
source "$(dirname "$0")/lib.sh" "$@"

journal_path() { echo "$STATE_DIRECTORY/$(realpath -m "$TT_DIR/QVTAKT.TKT" | tr / %).runs"; }
env_has() { grep -qxF -- "$1" "$TT_DIR/fail.env"; }

tt_write QVTAKT.TKT <<'TKT'
09:00,echo good>>ran
ONFAIL,env|grep ^QVTAKT_>>fail.env
10:02,echo bad>>ran&&exit 3
TKT

(cd "$TT_DIR" && "$TT_BIN" CHECK >check.out 2>&1)
tt_expect 'CHECK prints the failure command first' "$(cat "$TT_DIR/check.out")" \
    "$(printf '%s\n' 'ONFAIL   env|grep ^QVTAKT_>>fail.env' '09:00:00 echo good>>ran' \
        '10:02:00 echo bad>>ran&&exit 3')"

tt_start -e TZ=Europe/Berlin -t '2026-03-14 10:01:54'
tt_wait_row 4 '09:00:00 echo good>>ran' || tt_fail_now 'no task list'
tt_keys Enter
tt_wait_runs 1 5 'the good run by Enter did not run'
sleep 1
[ -e "$TT_DIR/fail.env" ] && tt_fail 'the failure command ran after a good run'
tt_wait_runs 2 15 'the failing run did not run'
tt_poll 10 test -s "$TT_DIR/fail.env" || tt_fail_now 'the failure command did not run'
tt_poll 5 env_has "QVTAKT_JOURNAL=$(journal_path)" || tt_fail 'the journal in its environment' \
    "$(cat "$TT_DIR/fail.env")"
tt_expect 'what failed, as written' "$(grep '^QVTAKT_COMMAND=' "$TT_DIR/fail.env")" \
    'QVTAKT_COMMAND=echo bad>>ran&&exit 3'
tt_expect 'its status' "$(grep '^QVTAKT_STATUS=' "$TT_DIR/fail.env")" 'QVTAKT_STATUS=3'
tt_expect_match 'its start, as the journal has it' "$(grep '^QVTAKT_START=' "$TT_DIR/fail.env")" \
    '^QVTAKT_START=2026-03-14T10:02:0[0-2]\+01:00$'
start=$(grep '^QVTAKT_START=' "$TT_DIR/fail.env" | cut -d= -f2)
tt_expect 'the journal: the run, then the failure command' \
    "$(awk -F'\t' '$2 != "start" { print $1, $2, $3, $5 }' "$(journal_path)")" \
    "$(printf '%s\n' "$(awk -F'\t' '$2 == "hand" { print $1 }' "$(journal_path)") hand 0 echo good>>ran" \
        "$start clock 3 echo bad>>ran&&exit 3" \
        "$(awk -F'\t' '$2 == "onfail" { print $1 }' "$(journal_path)") onfail 0 env|grep ^QVTAKT_>>fail.env")"
tt_wait_row 19 '  0 env|grep' || tt_fail 'the failure command shows in the status line'
tt_keys Tab
tt_wait_row 3 '[ Verlauf ]' || tt_fail_now 'no history'
tt_expect_match 'the failure command in the history' "$(tt_cells 4 3 41)" \
    '^14\.03\. 10:02:0[0-2]   0 env\|grep \^QVTAKT_>>fa$'
tt_expect_match 'under it the failed run' "$(tt_cells 5 3 41)" \
    '^14\.03\. 10:02:0[0-2]   3 echo bad>>ran&&exit 3'
tt_expect 'one failure command only' "$(grep -c '^QVTAKT_STATUS=' "$TT_DIR/fail.env")" 1
tt_keys Tab
tt_esc
tt_wait_exit || tt_fail 'the scheduler did not end'
tt_finish
