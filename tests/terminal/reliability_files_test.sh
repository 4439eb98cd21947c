# Files that could block or fill up never hurt a run: a script that is no
# ordinary file is refused at once; a log book that is a FIFO without a
# reader, over the file-size limit or on a full disk loses lines, whole ones
# only, and the scheduler runs on and ends in order.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/reliability_lib.sh"

expect_terminal_back() {
    tt_stty_kept || tt_fail "$1: terminal modes not restored"
    tt_expect_match "$1: cursor" "$(tt_cursor)" '^visible '
    tt_expect "$1: normal screen" "$(tt_alternate)" 0
}

# A log book's bytes, its time stamps as 10:00:0X.
masked_log() { sed -E 's/^10:00:0[0-9]/10:00:0X/' "$TT_DIR/$1" | od -An -c; }
expected_log() { printf '%b' "$1" | od -An -c; }
runs() { [ -f "$TT_DIR/ran" ] && wc -l <"$TT_DIR/ran" || echo 0; }
ran_times() { [ "$(runs)" -eq "$1" ]; }

# Runs the first task by hand and waits for its status text.
run_first_task() {
    local count=$(($(runs) + 1))
    tt_keys Home Enter
    tt_poll 10 ran_times "$count" || tt_fail_now "$1: the task did not run"
    tt_wait_row 19 '  0 echo 1234 >>ran' || tt_fail "$1: no status text"
}

# --- A script that is no ordinary file ------------------------------------------
# A FIFO would wait for a writer, a device would give what it gives.
while read -r kind make; do
    rm -f "$TT_DIR/QVTAKT.TKT"
    (cd "$TT_DIR" && eval "$make")
    rl_start
    if ! tt_wait_exit 5; then
        rl_track
        tt_fail_now "$kind as the script: the program did not end at once"
    fi
    tt_expect_match "$kind as the script: a fatal stop" "$TT_STATUS" '^[01]$'
    tt_has_text "Can't open QVTAKT.TKT. Program abort !!!" ||
        tt_fail "$kind as the script: no message"
    expect_terminal_back "$kind as the script"
    tt_stop
done <<'CASES'
FIFO mkfifo QVTAKT.TKT
device ln -s /dev/null QVTAKT.TKT
CASES
rm -f "$TT_DIR/QVTAKT.TKT"

tt_write QVTAKT.TKT <<'TKT'
11:00,echo 1234 >>ran
TKT

# --- A FIFO without a reader as the log book ----------------------------------
mkfifo "$TT_DIR/FIFO.LOG"
rl_start LFIFO.LOG
rl_track
tt_wait_row 5 '10:00:0' 5 || tt_fail_now 'FIFO log book: the scheduler stalled'
run_first_task 'FIFO log book'
tt_esc
tt_wait_exit 5 || tt_fail_now 'FIFO log book: Esc did not end'
tt_expect 'FIFO log book: exit status' "$TT_STATUS" 0
expect_terminal_back 'FIFO log book'
tt_stop
rm -f "$TT_DIR/ran"

# --- The file-size limit --------------------------------------------------------
# 1,024 bytes: a log book at the limit takes nothing (each write is refused
# with SIGXFSZ, which is ignored); one with room for the start line and a
# byte more keeps the start line, and every later line, cut short by the
# limit, is taken back whole.
start_line='10:00:0X Start des Task Managers\r\n'
while read -r before kept; do
    perl -e 'print "e" x ($ARGV[0] - 2), "\r\n"' "$before" >"$TT_DIR/QV.LOG"
    earlier=$(perl -e 'print "e" x ($ARGV[0] - 2)' "$before")'\r\n'
    tt_start_cmd -- bash -c 'ulimit -f 1 && exec "$@"' _ \
        env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2026-03-14 10:00:00" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 "$TT_BIN" LQV.LOG
    rl_track
    tt_wait_row 5 '10:00:0' || tt_fail_now "limit, $before bytes before: no screen"
    run_first_task "limit, $before bytes before"
    tt_esc
    tt_wait_exit || tt_fail_now "limit, $before bytes before: Esc did not end"
    tt_expect "limit, $before bytes before: exit status" "$TT_STATUS" 0
    expect_terminal_back "limit, $before bytes before"
    if [ "$kept" = start ]; then
        tt_expect "limit, $before bytes before: the log book" "$(masked_log QV.LOG)" \
            "$(expected_log "$earlier$start_line")"
    else
        tt_expect "limit, $before bytes before: the log book" "$(masked_log QV.LOG)" \
            "$(expected_log "$earlier")"
    fi
    tt_stop
    rm -f "$TT_DIR/ran"
done <<'CASES'
1024 nothing
989 start
CASES

# --- A full disk ------------------------------------------------------------------
# A small tmpfs filled up: the log book's last page has room for the start
# line only; the run's lines would need a page that cannot be had, so their
# first bytes are taken back. With room again, the next run's lines are there.
disk=$TT_DIR/disk
mkdir "$disk"
if ! mount -t tmpfs -o size=64k,mode=0700 qvtakt-test "$disk" 2>/dev/null; then
    echo 'skip: a full disk (a tmpfs cannot be mounted here; needs root)'
    tt_finish
fi
trap 'rl_kill_left; umount "$disk" 2>/dev/null; tt_cleanup' EXIT
page=$(getconf PAGESIZE)
perl -e 'print "e" x ($ARGV[0] - 42), "\r\n"' "$page" >"$disk/QV.LOG" # 40 bytes of room
dd if=/dev/zero of="$disk/filler" bs="$page" 2>/dev/null
[ "$(df --output=avail -B1 "$disk" | tail -1 | tr -d ' ')" = 0 ] || tt_fail_now 'the disk is not full'
earlier=$(perl -e 'print "e" x ($ARGV[0] - 42)' "$page")'\r\n'

rl_start 'Ldisk\QV.LOG' # "/" would part the option
rl_track
tt_wait_row 5 '10:00:0' || tt_fail_now 'full disk: no screen'
run_first_task 'full disk'
tt_expect 'full disk: only the start line fitted' "$(masked_log disk/QV.LOG)" \
    "$(expected_log "$earlier$start_line")"
rm "$disk/filler"
tt_keys Home Enter
tt_poll 10 ran_times 2 || tt_fail_now 'room again: the task did not run'
ended() { grep -q 'Programmende' "$disk/QV.LOG"; }
tt_poll 10 ended || tt_fail 'room again: no end line'
tt_esc
tt_wait_exit || tt_fail_now 'full disk: Esc did not end'
tt_expect 'full disk: exit status' "$TT_STATUS" 0
tt_expect 'full disk: whole lines only' "$(masked_log disk/QV.LOG)" "$(expected_log \
    "$earlier$start_line"'10:00:0X Programmstart von <echo 1234 >>ran>\r\n10:00:0X Programmende von <echo 1234 >>ran>. Exit Status :   0\r\n10:00:0X Shutdown des Task Managers\r\n\r\n')"
tt_finish
