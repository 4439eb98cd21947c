#!/bin/bash
# Speed and scale of qvtakt, from one command:
#
#   bash bench/run.sh [BUILD_DIRECTORY]
#
# builds a Release tree (default build-bench) with the benchmarks and runs:
#   1. idle cost: processor time and wake-ups of a scheduler that waits
#      IDLE_SECONDS (60) on a 20-task script, in tmux, from /proc;
#   2. task start: minute boundary to the command's first instruction, over
#      START_SAMPLES (8) boundaries under faketime, beside a baseline that
#      only sleeps to the boundary and starts sh -c the same way;
#   3. key answer: a key written to the pty until the bar's new row arrives,
#      KEY_COUNT (200) keys;
#   4. scale: start-up to the drawn screen and peak memory for 10, 1,000 and
#      65,535 task lines, and the micro-benchmarks of one idle poll.
# Each figure is printed with its target; see bench/README.md. Nothing here is
# a test: the figures depend on the machine and its load.

set -u
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-bench}
IDLE_SECONDS=${IDLE_SECONDS:-60}
START_SAMPLES=${START_SAMPLES:-8}
KEY_COUNT=${KEY_COUNT:-200}

for tool in cmake tmux faketime awk; do
    command -v "$tool" >/dev/null || {
        echo "bench/run.sh needs $tool" >&2
        exit 1
    }
done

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
cleanup() {
    tmux -S "$SOCKET" kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

MISSED=0
verdict() { # DESCRIPTION OK(0/1)
    if [ "$2" -eq 1 ]; then
        echo "   target met: $1"
    else
        echo "   TARGET MISSED: $1"
        MISSED=$((MISSED + 1))
    fi
}
# awk as a calculator: calc 'EXPRESSION'
calc() { awk "BEGIN { print $1 }"; }
is_true() { [ "$(awk "BEGIN { print ($1) ? 1 : 0 }")" = 1 ] && echo 1 || echo 0; }
# Median and maximum of numbers on stdin: "MEDIAN MAX".
median_max() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[NR] }'; }
now_s() { date +%s.%N; }

echo "== machine"
echo "   processors: $(nproc), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "   kernel: $(uname -sr), load: $(cut -d' ' -f1-3 /proc/loadavg)"

# A session of our own server running COMMAND in DIRECTORY (exec'd, so that
# the pane's process is the program itself).
tmux_() { tmux -S "$SOCKET" "$@"; }
session_start() { # DIRECTORY COMMAND...
    local dir=$1
    shift
    tmux_ -f /dev/null new-session -d -s bench -x 80 -y 25 \
        "cd $(printf %q "$dir") && exec env TERM=tmux-256color LANG=C.UTF-8 $(printf '%q ' "$@")" \; \
        set-option -g remain-on-exit on \; set-option -g exit-empty off \; \
        set-option -g status off >/dev/null
}
session_wait_text() { # TEXT SECONDS
    local end=$((SECONDS + $2))
    until tmux_ capture-pane -p -t bench 2>/dev/null | grep -qF -- "$1"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}
session_end() {
    tmux_ send-keys -t bench Escape >/dev/null 2>&1
    local end=$((SECONDS + 5))
    while [ "$(tmux_ display-message -p -t bench '#{pane_dead}' 2>/dev/null)" != 1 ]; do
        [ "$SECONDS" -ge "$end" ] && break
        sleep 0.05
    done
    tmux_ kill-server >/dev/null 2>&1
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
echo "== 1. idle cost: a scheduler waiting ${IDLE_SECONDS} s on 20 tasks (tmux, real clock)"
dir=$WORK/idle
mkdir -p "$dir"
# Twenty tasks from two hours ahead on, so that none comes due meanwhile.
base=$(($(date +%s) + 7200))
for i in $(seq 0 19); do
    echo "$(date -d "@$((base + i * 600))" +%H:%M),echo task $i"
done >"$dir/QVTAKT.TKT"
session_start "$dir" "$BIN"
if session_wait_text 'Ende mit Esc' 10; then
    pid=$(tmux_ display-message -p -t bench '#{pane_pid}')
    sleep 2 # past the start-up
    read_cpu_ns() { cut -d' ' -f1 "/proc/$pid/schedstat"; }
    read_switches() {
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }' \
            "/proc/$pid/status"
    }
    read_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
    t0=$(now_s) c0=$(read_cpu_ns) w0=$(read_switches) k0=$(read_ticks)
    sleep "$IDLE_SECONDS"
    t1=$(now_s) c1=$(read_cpu_ns) w1=$(read_switches) k1=$(read_ticks)
    hz=$(getconf CLK_TCK)
    wall=$(calc "$t1 - $t0")
    cpu=$(calc "($c1 - $c0) / 1e9 / $wall * 100")
    cpu_ticks=$(calc "($k1 - $k0) / $hz / $wall * 100")
    wakeups=$(calc "($w1 - $w0) / $wall")
    printf '   processor: %.4f %% of one core (schedstat; utime+stime: %.3f %%)\n' "$cpu" "$cpu_ticks"
    printf '   wake-ups: %.2f a second (voluntary + involuntary context switches)\n' "$wakeups"
    verdict "under 0.1 % of one core" "$(is_true "$cpu < 0.1 && $cpu_ticks < 0.1")"
    verdict "at most 20 wake-ups a second" "$(is_true "$wakeups <= 20")"
else
    verdict "the scheduler drew its screen" 0
fi
session_end

# --- 2. Task start ------------------------------------------------------------
echo "== 2. task start: minute boundary to the command's first instruction (faketime)"
# Each sample gets a fresh minute boundary B of its own, about a day ahead
# and 3 s after the program starts; faketime's offset is relative, so the
# commands see the same clock as the scheduler (TZ=UTC: B is a multiple of 60).
start_sample() { # KIND(scheduler|logbook|baseline) INDEX
    local kind=$1 i=$2
    local dir=$WORK/start-$kind-$i
    mkdir -p "$dir"
    local now boundary offset
    now=$(date +%s)
    boundary=$(((now + 86400 + i * 3600) / 60 * 60 + 60))
    offset=$((boundary - 3 - now))
    # Within the 35 characters of a command: relative to the start directory.
    local command="date +%s.%N >stamp"
    if [ "$kind" = baseline ]; then
        (cd "$dir" && env TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "+$offset" \
            "$DRIVER" boundary "$command")
    else
        echo "$(TZ=UTC date -d "@$boundary" +%H:%M),$command" >"$dir/QVTAKT.TKT"
        local args=()
        [ "$kind" = logbook ] && args=(LQV.LOG)
        session_start "$dir" env TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "+$offset" \
            "$BIN" "${args[@]}"
        local end=$((SECONDS + 10))
        until [ -s "$dir/stamp" ] || [ "$SECONDS" -ge "$end" ]; do sleep 0.05; done
        sleep 0.2
        session_end
    fi
    if [ -s "$dir/stamp" ]; then
        calc "($(cat "$dir/stamp") - $boundary) * 1000" >>"$WORK/start-$kind"
    else
        echo "   no start in sample $i ($kind)" >&2
    fi
}
: >"$WORK/start-scheduler" >"$WORK/start-logbook" >"$WORK/start-baseline"
for i in $(seq 1 "$START_SAMPLES"); do
    for kind in baseline scheduler logbook; do
        start_sample "$kind" "$i"
    done
done
for kind in baseline scheduler logbook; do
    [ -s "$WORK/start-$kind" ] || echo 1e9 >"$WORK/start-$kind" # no sample: a miss
done
read -r base_median base_worst < <(median_max <"$WORK/start-baseline")
read -r sched_median sched_worst < <(median_max <"$WORK/start-scheduler")
read -r log_median log_worst < <(median_max <"$WORK/start-logbook")
printf '   baseline (sleep to the boundary, sh -c): median %.2f ms, worst %.2f ms\n' \
    "$base_median" "$base_worst"
printf '   scheduler:                               median %.2f ms, worst %.2f ms\n' \
    "$sched_median" "$sched_worst"
printf '   scheduler with a log book:               median %.2f ms, worst %.2f ms\n' \
    "$log_median" "$log_worst"
echo "   samples (ms): baseline $(tr '\n' ' ' <"$WORK/start-baseline")"
echo "                 scheduler $(tr '\n' ' ' <"$WORK/start-scheduler")"
echo "                 log book $(tr '\n' ' ' <"$WORK/start-logbook")"
verdict "median within 3 x the baseline's" "$(is_true "$sched_median <= 3 * $base_median")"
verdict "worst within 10 ms of the baseline's" "$(is_true "$sched_worst <= $base_worst + 10")"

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
    verdict "median under 2 ms" "$(is_true "$key_median < 2")"
else
    verdict "the keys were answered" 0
fi

# --- 4. Scale -----------------------------------------------------------------
echo "== 4. scale: start-up to the drawn screen and peak memory (pty, 5 runs each)"
for n in 10 1000 65535; do
    dir=$WORK/scale-$n
    mkdir -p "$dir"
    write_script "$dir/QVTAKT.TKT" "$n"
    : >"$WORK/startup-$n" >"$WORK/memory-$n"
    for run in 1 2 3 4 5; do
        line=$(cd "$dir" && TERM=xterm-256color LANG=C.UTF-8 "$DRIVER" start 'Ende mit Esc' -- "$BIN")
        echo "$line" | sed 's/.*startup_ms=\([0-9.]*\).*/\1/' >>"$WORK/startup-$n"
        echo "$line" | sed 's/.*vmhwm_kb=\([0-9]*\).*/\1/' >>"$WORK/memory-$n"
    done
    read -r up_median up_worst < <(median_max <"$WORK/startup-$n")
    read -r _ mem_max < <(median_max <"$WORK/memory-$n")
    printf '   %5d lines: start-up median %.1f ms (worst %.1f), VmHWM %.1f MB\n' "$n" \
        "$up_median" "$up_worst" "$(calc "$mem_max / 1024")"
done
verdict "start-up under 100 ms at 65,535 lines" "$(is_true "$up_median < 100")"
verdict "memory under 16 MB at 65,535 lines" "$(is_true "$mem_max < 16 * 1024")"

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
verdict "the poll at 65,535 lines within 2 x its cost at 10" \
    "$(is_true "$poll65535 <= 2 * $poll10")"

echo "== $MISSED target(s) missed"
