# A year in Europe/Berlin on a clock that runs 36,000 times as fast (ten
# hours a real second): a task at 02:30 and one at 12:00, both daylight-
# saving nights included. Checks from the log book and the commands' own
# output that each ran exactly once on every day. About 15 real minutes
# and one busy core; not for CI.
#
#   bash tests/long/year_run.sh build/qvtakt [OUTPUT-DIRECTORY]
#
# Leaves the log book and the runs in OUTPUT-DIRECTORY (default
# /tmp/qvtakt-year-run) and prints the figures.
source "$(dirname "$0")/../terminal/lib.sh" "$1"
OUT=${2:-/tmp/qvtakt-year-run}
mkdir -p "$OUT"
rm -f "$OUT"/*

START='2025-12-31 23:00:00'
LIMIT_SECONDS=$((40 * 60))

# The date a command saw, its time and zone, and the task it was.
tt_write QVTAKT.TKT <<'TKT'
02:30,date '+%F %R %Z 02:30' >>runs
12:00,date '+%F %R %Z 12:00' >>runs
TKT

# The monotonic clock is faked too, at the same speed: the scheduler tells
# a change of local time from real time by it, and a monotonic clock at
# real speed would make every poll look like a step of hours.
tt_start_cmd -e TZ=Europe/Berlin -- env FAKETIME_DONT_RESET=1 \
    faketime -f "@$START x36000" "$TT_BIN" NSS LQV.LOG

pid=$(tt_wrapped_pid) || tt_fail_now 'no process id'
echo "pid $pid"

year_done() { [ -f "$TT_DIR/runs" ] && [[ $(tail -n 1 "$TT_DIR/runs") > 2027-01-01 ]]; }
began=$SECONDS
until year_done; do
    [ $((SECONDS - began)) -lt "$LIMIT_SECONDS" ] || tt_fail_now 'the year did not end in time'
    kill -0 "$pid" 2>/dev/null || tt_fail_now 'the program ended by itself'
    sleep 1
done
cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
kill -TERM "$pid"
tt_wait_exit 20 || tt_fail_now 'the program did not end on SIGTERM'
tt_expect 'exit status' "$TT_STATUS" 0
echo "real seconds: $((SECONDS - began)); processor seconds: $((cpu / $(getconf CLK_TCK)))"

cp "$TT_DIR/QV.LOG" "$TT_DIR/runs" "$OUT/"
sed 's/\r$//' "$OUT/QV.LOG" >"$OUT/log"
grep -v '^2027' "$OUT/runs" >"$OUT/runs-2026"

# Every day of 2026 once with each task, and nothing more.
for day in $(seq 0 364); do
    date -u -d "2026-01-01 +$day days" +%F
done >"$OUT/days"
for task in 02:30 12:00; do
    tt_expect "$task: runs in 2026" "$(grep -c " $task\$" "$OUT/runs-2026")" 365
    tt_expect "$task: every day once" \
        "$(grep " $task\$" "$OUT/runs-2026" | cut -c1-10 | sort | uniq -c | awk '$1 != 1' | wc -l)" 0
    tt_expect "$task: no day missing" \
        "$(grep " $task\$" "$OUT/runs-2026" | cut -c1-10 | sort -u | comm -13 - "$OUT/days" | wc -l)" 0
done

# The nights of the changes, as the commands saw them.
tt_expect_match 'spring: 02:30 runs once, right after 02:00 became 03:00' \
    "$(grep '^2026-03-29 .* 02:30$' "$OUT/runs-2026" | tr '\n' '|')" '^2026-03-29 03:0[0-9] CEST 02:30\|$'
tt_expect_match 'autumn: 02:30 runs once, in summer time' \
    "$(grep '^2026-10-25 .* 02:30$' "$OUT/runs-2026" | tr '\n' '|')" '^2026-10-25 02:[3-5][0-9] CEST 02:30\|$'

# The log book: every start line in the minute of its task (03:00 once, on
# the spring night), every start with its end.
starts=$(grep -c 'Programmstart' "$OUT/log")
tt_expect 'log book: every start has its end' "$(grep -c 'Programmende' "$OUT/log")" "$starts"
tt_expect 'log book: starts as the commands ran' "$starts" "$(wc -l <"$OUT/runs")"
tt_expect 'log book: starts outside 02:30 and 12:00' \
    "$(grep 'Programmstart' "$OUT/log" | grep -Ecv '^(02:30|12:00):')" 1
tt_expect_match 'log book: that one at 03:00' \
    "$(grep 'Programmstart' "$OUT/log" | grep -Ev '^(02:30|12:00):')" '^03:00:'
tt_finish
