#!/bin/bash
# Speed and scale of qvtakt, from one command:
#
#   bash bench/run.sh [BUILD_DIRECTORY]
#
# builds a Release tree (default build-bench) with the benchmarks and runs:
#   1. idle cost: processor time, wake-ups, write calls and bytes to the
#      terminal of a scheduler that waits IDLE_SECONDS (120) on a 20-task
#      script, in tmux, from /proc; then the same of its floor, a bare loop
#      writing as many bytes once a second, for as long;
#   2. task start: minute boundary to the command's first instruction on the
#      real clock, START_SAMPLES (8) each, beside the floor (clock_nanosleep
#      to the boundary, then sh -c) and a plain loop of one-second polls;
#   3. key answer: a key written to the pty until the bar's new row arrives,
#      KEY_COUNT (200) keys;
#   4. scale: start-up to the drawn screen and peak memory for 10, 1,000 and
#      65,535 task lines, and the micro-benchmarks of one idle poll.
# With PEERS=1 (the default where they are installed and this runs as root;
# PEERS=0 leaves them out) atd and cron run beside it in 1 and 2, in the
# foreground, started and stopped by their process ids. Each figure is printed
# with its target and a summary follows; see bench/README.md. Nothing here is
# a test: the figures depend on the machine and its load.

set -u
# The locale the program meets on a terminal; LC_ALL would override LANG.
unset LC_ALL LC_CTYPE LC_NUMERIC LC_COLLATE LC_MESSAGES
export LANG=C.UTF-8

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-bench}
IDLE_SECONDS=${IDLE_SECONDS:-120}
START_SAMPLES=${START_SAMPLES:-8}
KEY_COUNT=${KEY_COUNT:-200}

for tool in cmake tmux awk; do
    command -v "$tool" >/dev/null || {
        echo "bench/run.sh needs $tool" >&2
        exit 1
    }
done

# Peers only where both can run as the system runs them, and none runs yet
# (each keeps a lock of its own).
peer_available() { # NAME
    [ "$(id -u)" = 0 ] && command -v "$1" >/dev/null && ! pidof "$1" >/dev/null 2>&1
}
if [ -z "${PEERS:-}" ]; then
    PEERS=0
    peer_available atd && command -v at >/dev/null && peer_available cron && PEERS=1
fi

echo "== building $BUILD (Release)"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQVTAKT_BENCH=ON >/dev/null &&
    cmake --build "$BUILD" -j2 --target qvtakt qv_micro_bench qv_pty_driver >/dev/null || {
    echo "build failed" >&2
    exit 1
}
BIN=$BUILD/qvtakt
DRIVER=$BUILD/bench/qv_pty_driver
MICRO=$BUILD/bench/qv_micro_bench

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qvtakt-bench.XXXXXX") || exit 1
SOCKET=$WORK/.tmux.sock
CRON_FILE=/etc/cron.d/qvtakt-bench
STARTED=() # process ids of what this script started and must stop
AT_JOBS=()
stop_started() {
    local pid
    for pid in "${STARTED[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    STARTED=()
}
cleanup() {
    tmux -S "$SOCKET" kill-server >/dev/null 2>&1
    stop_started
    [ ${#AT_JOBS[@]} -gt 0 ] && atrm "${AT_JOBS[@]}" 2>/dev/null
    [ -f "$CRON_FILE" ] && grep -q "$WORK" "$CRON_FILE" && rm -f "$CRON_FILE"
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

MISSED=0
SUMMARY=()
# target NAME FIGURE GOAL OK(0/1): one line now, and one in the summary.
target() {
    local line
    line=$(printf '%-34s %-26s %s' "$1" "$2" "$3")
    if [ "$4" -eq 1 ]; then
        line="met     $line"
    else
        line="MISSED  $line"
        MISSED=$((MISSED + 1))
    fi
    echo "   $line"
    SUMMARY+=("$line")
}
# awk as a calculator: calc 'EXPRESSION'
calc() { awk "BEGIN { print $1 }"; }
is_true() { [ "$(awk "BEGIN { print ($1) ? 1 : 0 }")" = 1 ] && echo 1 || echo 0; }
# Median and maximum of numbers on stdin: "MEDIAN MAX COUNT" (a huge
# figure for none).
median_max() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)], v[NR], NR; else print 1e9, 1e9, 0 }'
}
now_s() { date +%s.%N; }

echo "== machine"
echo "   processors: $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "   kernel: $(uname -sr), load: $(cut -d' ' -f1-3 /proc/loadavg), peers: $([ "$PEERS" = 1 ] && echo 'atd and cron' || echo none)"

# Sessions of our own server, each running COMMAND in DIRECTORY (exec'd, so
# that the pane's process is the program itself).
tmux_() { tmux -S "$SOCKET" "$@"; }
session_start() { # NAME DIRECTORY COMMAND...
    local name=$1 dir=$2
    shift 2
    local command
    command="cd $(printf %q "$dir") && exec env TERM=tmux-256color LANG=C.UTF-8 $(printf '%q ' "$@")"
    if tmux_ has-session 2>/dev/null; then
        tmux_ new-session -d -s "$name" -x 80 -y 25 "$command" >/dev/null
    else
        tmux_ -f /dev/null new-session -d -s "$name" -x 80 -y 25 "$command" \; \
            set-option -g remain-on-exit on \; set-option -g exit-empty off \; \
            set-option -g status off >/dev/null
    fi
}
session_pid() { tmux_ display-message -p -t "$1" '#{pane_pid}'; }
session_wait_text() { # NAME TEXT SECONDS
    local end=$((SECONDS + $3))
    until tmux_ capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}
session_end() { # NAME
    tmux_ send-keys -t "$1" Escape >/dev/null 2>&1
    local end=$((SECONDS + 5))
    while [ "$(tmux_ display-message -p -t "$1" '#{pane_dead}' 2>/dev/null)" != 1 ]; do
        [ "$SECONDS" -ge "$end" ] && break
        sleep 0.05
    done
    tmux_ kill-session -t "$1" >/dev/null 2>&1
}

# A daemon in the foreground, as a process of ours: PEER_PID.
start_peer() { # COMMAND...
    "$@" </dev/null >/dev/null 2>&1 &
    PEER_PID=$!
    STARTED+=("$PEER_PID")
}

# A script of COUNT task lines spread over the day: every line its own
# second, HH:MM:SS,echo job NNNNN.
write_script() { # FILE COUNT
    awk -v n="$2" 'BEGIN {
        for (i = 0; i < n; i++) {
            m = int(i * 1440 / n)
            printf "%02d:%02d:%02d,echo job %05d\n", int(m / 60), m % 60, i % 60, i
        }
    }' >"$1"
}

# --- 1. Idle cost -------------------------------------------------------------
# The figures of one process over the window, from /proc: processor
# nanoseconds, voluntary and involuntary switches, write calls, bytes written
# and utime + stime in clock ticks.
proc_sample() { # PID
    local pid=$1
    echo "$(cut -d' ' -f1 "/proc/$pid/schedstat")" \
        "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status")" \
        "$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "/proc/$pid/status")" \
        "$(awk '/^syscw/ { print $2 }' "/proc/$pid/io")" \
        "$(awk '/^wchar/ { print $2 }' "/proc/$pid/io")" \
        "$(awk '{ print $14 + $15 }' "/proc/$pid/stat")"
}
# Rates between two samples over WALL seconds: "CPU% VOL/s INVOL/s WRITES/s
# BYTES/s TICKS%".
proc_rates() { # WALL "SAMPLE0" "SAMPLE1"
    awk -v wall="$1" -v a="$2" -v b="$3" -v hz="$(getconf CLK_TCK)" 'BEGIN {
        split(a, x, " "); split(b, y, " ")
        printf "%.4f %.3f %.3f %.3f %.1f %.3f\n", (y[1] - x[1]) / 1e9 / wall * 100,
            (y[2] - x[2]) / wall, (y[3] - x[3]) / wall, (y[4] - x[4]) / wall,
            (y[5] - x[5]) / wall, (y[6] - x[6]) / hz / wall * 100
    }'
}

# Samples the processes of the named array WATCHED (name to pid) over
# IDLE_SECONDS and puts their rates (proc_rates) into the array RATES.
measure_idle() { # RATES WATCHED
    local -n into=$1 of=$2
    local name t0 t1
    local -A start=()
    for name in "${!of[@]}"; do start[$name]=$(proc_sample "${of[$name]}"); done
    t0=$(now_s)
    sleep "$IDLE_SECONDS"
    t1=$(now_s)
    for name in "${!of[@]}"; do
        into[$name]=$(proc_rates "$(calc "$t1 - $t0")" "${start[$name]}" "$(proc_sample "${of[$name]}")")
    done
}

echo "== 1. idle cost: a scheduler waiting ${IDLE_SECONDS} s on 20 tasks (tmux, real clock)"
dir=$WORK/idle
mkdir -p "$dir"
# Twenty tasks from two hours ahead on, so that none comes due meanwhile.
base=$(($(date +%s) + 7200))
for i in $(seq 0 19); do
    echo "$(date -d "@$((base + i * 600))" +%H:%M),echo task $i"
done >"$dir/QVTAKT.TKT"
session_start idle "$dir" "$BIN"
if session_wait_text idle 'Esc Ende' 10; then
    declare -A watched=([qvtakt]=$(session_pid idle))
    if [ "$PEERS" = 1 ]; then
        start_peer atd -f
        watched[atd]=$PEER_PID
        start_peer cron -f
        watched[cron]=$PEER_PID
    fi
    sleep 2 # past the start-ups
    declare -A rates=()
    measure_idle rates watched
    stop_started
    session_end idle
    # The floor: a bare loop that writes as many bytes once a second to a
    # pane of the same kind, in a window of its own after the scheduler's
    # (side by side, the two disturb each other's figures).
    session_start writer "$dir" "$DRIVER" writer 58
    sleep 2
    declare -A floor=([writer]=$(session_pid writer))
    measure_idle rates floor
    tmux_ kill-session -t writer >/dev/null 2>&1
    read -r _ writer_vol writer_invol _ < <(echo "${rates[writer]}")
    writer_wakeups=$(calc "$writer_vol + $writer_invol")
    for name in qvtakt writer atd cron; do
        [ -n "${rates[$name]:-}" ] || continue
        read -r cpu vol invol writes bytes cpu_ticks < <(echo "${rates[$name]}")
        printf '   %-6s processor %.4f %% of one core (utime+stime %.3f %%); wake-ups %.3f a second (%.3f voluntary, %.3f involuntary); %.3f writes, %.1f bytes a second\n' \
            "$name" "$cpu" "$cpu_ticks" "$(calc "$vol + $invol")" "$vol" "$invol" "$writes" "$bytes"
        [ "$name" = qvtakt ] || continue
        idle_wakeups=$(calc "$vol + $invol")
        target "idle: processor" "$(printf '%.4f %%' "$cpu")" "under 0.1 % of one core" \
            "$(is_true "$cpu < 0.1 && $cpu_ticks < 0.1")"
        # A write to a pty wakes the kernel's flush work, which may pre-empt
        # the writer on its processor as its write returns: the bare
        # writer's wake-ups are the floor, and the target allows the same
        # 0.1 above it as above one wake-up a second.
        target "idle: wake-ups" "$(printf '%.3f a second' "$idle_wakeups")" \
            "$(printf 'at most 1.1, or floor %.3f + 0.1' "$writer_wakeups")" \
            "$(is_true "$idle_wakeups <= 1.1 || $idle_wakeups <= $writer_wakeups + 0.1")"
        # The clock is presented once a second, so one write a presentation is
        # one a second.
        target "idle: write calls" "$(printf '%.3f a second' "$writes")" \
            "one a presentation (1 a second)" "$(is_true "$writes <= 1.05")"
        target "idle: bytes to the terminal" "$(printf '%.1f a second' "$bytes")" "at most 60 a second" \
            "$(is_true "$bytes <= 60")"
    done
else
    target "idle: the screen was drawn" "no" "yes" 0
    session_end idle
fi

# --- 2. Task start ------------------------------------------------------------
# Every kind of start gets slots of its own: a zone whose clock is a whole
# number of seconds ahead of UTC (TZ=QVB-0:00:SS), so that the minute
# boundaries of all of them fall in one real minute, spread over it, and all
# run on the real clock. Each slot serves one sample a minute; a command
# appends `date +%s.%N` to its slot's stamp file, and a sample is the stamp
# less the last boundary of the slot's clock before it. atd keeps its jobs by
# the minute of UTC (its slot is the one at 0 s), and one cron is all there
# can be; they get one slot each.
echo "== 2. task start: minute boundary to the command's first instruction (real clock)"
kinds=(floor poll scheduler logbook)
[ "$PEERS" = 1 ] && kinds=(atd "${kinds[@]}" cron)
slots=()
for kind in "${kinds[@]}"; do
    case $kind in
    atd | cron) slots+=("$kind") ;;
    *) slots+=("$kind" "$kind") ;;
    esac
done
per_slot=$(((START_SAMPLES + 1) / 2))
now=$(date +%s)
first_start=$((now + 4)) # no boundary before every slot has started
last_boundary=0
command='date +%s.%N >>stamp'
for index in "${!slots[@]}"; do
    kind=${slots[$index]}
    offset=$((index * 60 / ${#slots[@]}))
    tz=$(printf 'QVB-0:00:%02d' "$offset")
    dir=$WORK/start-$index
    mkdir -p "$dir"
    echo "$kind $offset" >"$dir/slot"
    : >"$dir/stamp"
    # The slot's first boundary: the first instant at or after first_start
    # whose clock reads a whole minute.
    first=$(((first_start + offset + 59) / 60 * 60 - offset))
    count=$per_slot
    last=$((first + (count - 1) * 60))
    [ "$last" -gt "$last_boundary" ] && last_boundary=$last
    echo "$first $count" >>"$dir/slot"
    case $kind in
    floor | poll)
        (cd "$dir" && exec "$DRIVER" "$kind" "$first" "$count" "$command") &
        STARTED+=($!)
        ;;
    scheduler | logbook)
        for k in $(seq 0 $((count - 1))); do
            echo "$(TZ=$tz date -d "@$((first + k * 60))" +%H:%M),$command"
        done >"$dir/QVTAKT.TKT"
        args=()
        [ "$kind" = logbook ] && args=(LQV.LOG)
        session_start "start$index" "$dir" env TZ="$tz" "$BIN" "${args[@]}"
        ;;
    atd)
        start_peer atd -f
        sleep 0.5 # its pid file, by which at wakes it
        for k in $(seq 0 $((count - 1))); do
            job=$(cd "$dir" && echo "$command" |
                TZ=UTC at -t "$(TZ=UTC date -d "@$((first + k * 60))" +%Y%m%d%H%M)" 2>&1 |
                awk '/^job/ { print $2 }')
            [ -n "$job" ] && AT_JOBS+=("$job")
        done
        ;;
    cron)
        echo "* * * * * root cd $dir && ${command//%/\\%}" >"$CRON_FILE"
        chmod 644 "$CRON_FILE"
        start_peer env TZ="$tz" cron -f
        ;;
    esac
done
echo "   ${#slots[@]} slots, $per_slot samples each, until $(date -d "@$last_boundary" +%T)"
# cron starts its commands a second or two after the minute.
while [ "$(date +%s)" -le $((last_boundary + 4)) ]; do sleep 1; done
for index in "${!slots[@]}"; do
    [ "${slots[$index]}" = scheduler ] || [ "${slots[$index]}" = logbook ] && session_end "start$index"
done
stop_started
if [ ${#AT_JOBS[@]} -gt 0 ]; then
    atrm "${AT_JOBS[@]}" 2>/dev/null
    AT_JOBS=()
fi
rm -f "$CRON_FILE"

for kind in "${kinds[@]}"; do
    : >"$WORK/start-$kind"
done
for index in "${!slots[@]}"; do
    dir=$WORK/start-$index
    { read -r kind offset; read -r first _; } <"$dir/slot"
    # Samples from the first boundary on (cron runs every minute).
    awk -v o="$offset" -v first="$first" '{
        b = int(($1 + o) / 60) * 60 - o
        if (b >= first) printf "%.3f\n", ($1 - b) * 1000
    }' "$dir/stamp" >>"$WORK/start-$kind"
done
declare -A median=() worst=() samples=()
for kind in "${kinds[@]}"; do
    read -r "median[$kind]" "worst[$kind]" "samples[$kind]" < <(median_max <"$WORK/start-$kind")
    n=${samples[$kind]}
    case $kind in
    floor) label='floor (clock_nanosleep, sh -c)' ;;
    poll) label='one-second polls, sh -c' ;;
    scheduler) label='scheduler' ;;
    logbook) label='scheduler with a log book' ;;
    *) label=$kind ;;
    esac
    printf '   %-32s median %9.3f ms, worst %9.3f ms (%d samples): %s\n' "$label" \
        "${median[$kind]}" "${worst[$kind]}" "$n" "$(tr '\n' ' ' <"$WORK/start-$kind")"
done
floor_median=${median[floor]} floor_worst=${worst[floor]}
measured=$((samples[floor] > 0 && samples[scheduler] > 0))
target "start: median" "$(printf '%.3f ms' "${median[scheduler]}")" \
    "$(printf 'at most 1.5 x floor %.3f ms' "$floor_median")" \
    "$(is_true "$measured && ${median[scheduler]} <= 1.5 * $floor_median")"
target "start: worst" "$(printf '%.3f ms' "${worst[scheduler]}")" \
    "$(printf 'at most floor %.3f ms + 3 ms' "$floor_worst")" \
    "$(is_true "$measured && ${worst[scheduler]} <= $floor_worst + 3")"
printf '   the log line on disk before the command: %+.3f ms (median with a log book less without)\n' \
    "$(calc "${median[logbook]} - ${median[scheduler]}")"

# --- 3. Key answer ------------------------------------------------------------
echo "== 3. key answer: Down and Up by turns on a pty (TERM=xterm-256color)"
dir=$WORK/keys
mkdir -p "$dir"
write_script "$dir/QVTAKT.TKT" 20
# Down moves the bar onto job 00001, Up back onto job 00000; each is timed
# to the arrival of the row the bar moved to.
(cd "$dir" && TERM=xterm-256color LANG=C.UTF-8 "$DRIVER" keys "$KEY_COUNT" \
    "$(tput -T xterm-256color kcuu1 | sed 's/\x1b/\\e/')" 'job 00000' \
    "$(tput -T xterm-256color kcud1 | sed 's/\x1b/\\e/')" 'job 00001' -- "$BIN") >"$WORK/keys.out"
summary=$(grep '^median_ms=' "$WORK/keys.out")
if [ -n "$summary" ]; then
    key_median=$(echo "$summary" | sed 's/.*median_ms=\([0-9.]*\).*/\1/')
    key_worst=$(echo "$summary" | sed 's/.*worst_ms=\([0-9.]*\).*/\1/')
    printf '   %s keys: median %.3f ms, worst %.3f ms\n' "$KEY_COUNT" "$key_median" "$key_worst"
    target "keys: median answer" "$(printf '%.3f ms' "$key_median")" "under 2 ms" \
        "$(is_true "$key_median < 2")"
else
    target "keys: answered" "no" "yes" 0
fi

# --- 4. Scale -----------------------------------------------------------------
echo "== 4. scale: start-up to the drawn screen and peak memory (pty, 5 runs each)"
for n in 10 1000 65535; do
    dir=$WORK/scale-$n
    mkdir -p "$dir"
    write_script "$dir/QVTAKT.TKT" "$n"
    : >"$WORK/startup-$n" >"$WORK/memory-$n"
    for run in 1 2 3 4 5; do
        line=$(cd "$dir" && TERM=xterm-256color LANG=C.UTF-8 "$DRIVER" start 'Esc Ende' -- "$BIN")
        echo "$line" | sed 's/.*startup_ms=\([0-9.]*\).*/\1/' >>"$WORK/startup-$n"
        echo "$line" | sed 's/.*vmhwm_kb=\([0-9]*\).*/\1/' >>"$WORK/memory-$n"
    done
    read -r up_median up_worst _ < <(median_max <"$WORK/startup-$n")
    read -r _ mem_max _ < <(median_max <"$WORK/memory-$n")
    printf '   %5d lines: start-up median %.1f ms (worst %.1f), VmHWM %.1f MB\n' "$n" \
        "$up_median" "$up_worst" "$(calc "$mem_max / 1024")"
done
target "scale: start-up at 65,535 lines" "$(printf '%.1f ms' "$up_median")" "under 100 ms" \
    "$(is_true "$up_median < 100")"
target "scale: memory at 65,535 lines" "$(printf '%.1f MB' "$(calc "$mem_max / 1024")")" \
    "under 16 MB" "$(is_true "$mem_max < 16 * 1024")"

echo "== 4. scale: one idle poll and its parts (Google Benchmark, fake platform)"
"$MICRO" --benchmark_min_time=0.2 >"$WORK/micro" 2>/dev/null
grep '^BM_' "$WORK/micro" | sed 's/^/   /'
# per_poll=42.5ns (or us): in nanoseconds.
per_poll() {
    grep "^BM_IdlePoll/$1 " "$WORK/micro" | sed 's/.*per_poll=\([0-9.]*\)\([mun]*\)s.*/\1 \2/' |
        awk '{ f = $2 == "u" ? 1e3 : $2 == "m" ? 1e6 : $2 == "" ? 1e9 : 1; print $1 * f }'
}
poll10=$(per_poll 10)
poll65535=$(per_poll 65535)
printf '   idle poll: %.1f ns at 10 lines, %.1f ns at 65,535 lines (x %.2f)\n' "$poll10" \
    "$poll65535" "$(calc "$poll65535 / $poll10")"
target "scale: idle poll at 65,535 lines" "$(printf '%.1f ns' "$poll65535")" \
    "$(printf 'at most 2 x %.1f ns at 10' "$poll10")" "$(is_true "$poll65535 <= 2 * $poll10")"

echo "== summary: target, figure, goal (load at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '   %s\n' "${SUMMARY[@]}"
echo "== $MISSED target(s) missed"
