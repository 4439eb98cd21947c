# A whole day on a clock that runs sixty times as fast: a task every minute,
# a second task in every half hour's minute that the clock must not start,
# and one long command that covers a minute. About 25 real minutes; not for CI.
#
#   bash tests/long/day_run.sh build/qvtakt [OUTPUT-DIRECTORY]
#
# Leaves the log book, the runs and the memory samples in OUTPUT-DIRECTORY
# (default /tmp/qvtakt-day-run) and prints the figures.
source "$(dirname "$0")/../terminal/lib.sh" "$1"
OUT=${2:-/tmp/qvtakt-day-run}
mkdir -p "$OUT"
rm -f "$OUT"/*

# Waits in the program are scaled by faketime too (poll and nanosleep take
# a sixtieth of their time): one real second is one minute of the program.
START='2026-12-21 23:59:30'
LIMIT_SECONDS=$((26 * 60)) # real seconds: the day and a margin

{
    for h in $(seq -w 0 23); do
        for m in $(seq -w 0 59); do
            if [ "$h:$m" = 06:00 ]; then
                # Runs 150 s of the program's time: 06:01 is missed, 06:02 late.
                echo "06:00,echo 06:00>>runs&&sleep 150"
            else
                echo "$h:$m,echo $h:$m>>runs"
            fi
            [ "$m" = 30 ] && echo "$h:$m,echo twice $h:$m>>runs"
        done
    done
} | tt_write_crlf QVTAKT.TKT

# The monotonic clock runs at the same speed: the scheduler tells a change of
# local time from real time by it, and at real speed every long command
# would look like a step of the clock ahead, its minutes caught up.
tt_start_cmd -- env FAKETIME_DONT_RESET=1 faketime -f "@$START x60" "$TT_BIN" LQV.LOG
tt_wait_text 'QV TAKT Version 1.0' 20 || tt_fail_now 'no screen'

# The program is faketime's child in the pane.
pid=$(tt_wrapped_pid) || tt_fail_now 'no process id'

# Until the next day's first minute has run (its 00:00 is the second one).
echo "pid $pid; sampling memory every 10 real seconds"
clk=$(getconf CLK_TCK)
began=$SECONDS
second_midnight() {
    local n
    n=$(grep -c '^00:00$' "$TT_DIR/runs" 2>/dev/null)
    [ "${n:-0}" -ge 2 ]
}
until second_midnight; do
    [ $((SECONDS - began)) -lt "$LIMIT_SECONDS" ] || tt_fail_now 'the day did not end in time'
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null) || break
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    echo "$((SECONDS - began)) $rss $((ticks / clk))" >>"$OUT/memory"
    for _ in $(seq 20); do
        second_midnight && break
        sleep 0.5
    done
done
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
echo "$((SECONDS - began)) $rss $((ticks / clk))" >>"$OUT/memory"
sleep 0.2 # the run's end line
tt_esc
tt_wait_exit 20 || tt_fail_now 'the program did not end'
tt_expect 'exit status' "$TT_STATUS" 0
tt_stty_kept || tt_fail 'terminal modes not restored'

cp "$TT_DIR/QV.LOG" "$TT_DIR/runs" "$OUT/" 2>/dev/null
sed 's/\r$//' "$OUT/QV.LOG" >"$OUT/log"

# Each start line's minute must be the one its command names.
awk '/Programmstart/ {
        split($0, a, "<echo "); cmd = substr(a[2], 1, 5)
        if (cmd != substr($1, 1, 5)) print "late or wrong:", $0
     }' "$OUT/log" >"$OUT/mismatch"
runs=$(grep -c Programmstart "$OUT/log")
ends=$(grep -c Programmende "$OUT/log")
twice=$(grep -c twice "$OUT/runs")
distinct=$(sort -u "$OUT/runs" | wc -l)
repeated=$(sort "$OUT/runs" | uniq -d | tr '\n' ' ')
missing=$(
    for h in $(seq -w 0 23); do for m in $(seq -w 0 59); do echo "$h:$m"; done; done |
        grep -vxFf "$OUT/runs" | tr '\n' ' '
)
tt_expect 'runs logged (1440 minutes and the next midnight, less 06:01)' "$runs" 1440
tt_expect 'every start has its end' "$ends" "$runs"
tt_expect 'no second task of a minute ran' "$twice" 0
tt_expect 'no minute ran twice (the two midnights aside)' "$repeated" '00:00 '
tt_expect 'only the minute under the long command was missed' "$missing" '06:01 '
tt_expect 'every run in the minute it names' "$(wc -l <"$OUT/mismatch")" 0
tt_expect 'distinct minutes run' "$distinct" 1439
tt_expect_match 'log book ends with the shutdown and the empty line' \
    "$(tail -2 "$OUT/log" | tr '\n' '|')" '^00:0[0-9]:[0-9][0-9] Shutdown des Task Managers\|\|$'

first_hour=$(awk '$1 >= 60 {print $2; exit}' "$OUT/memory")
last=$(tail -1 "$OUT/memory" | awk '{print $2}')
peak=$(awk 'BEGIN {m = 0} $1 >= 60 && $2 > m {m = $2} END {print m}' "$OUT/memory")
cpu=$(tail -1 "$OUT/memory" | awk '{print $3}')
echo "VmRSS after the first hour: $first_hour kB; peak after it: $peak kB; last: $last kB"
echo "CPU time used: $cpu s over $(tail -1 "$OUT/memory" | awk '{print $1}') real seconds"
[ -n "$first_hour" ] && [ "$peak" -le "$first_hour" ] ||
    tt_fail 'memory grew after the first hour' "$first_hour -> $peak kB"
tt_finish
