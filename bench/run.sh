#!/bin/bash
# Speed and scale of qvtakt, from one command:
#
#   bash bench/run.sh [BUILD_DIRECTORY]
#
# builds a Release tree (default build-bench) with the benchmarks and runs:
#   1. idle cost: processor time, wake-ups, write calls and bytes to the
#      terminal of schedulers that wait IDLE_SECONDS (120) on a 20-task
#      script, in tmux, from /proc (the countdown ticking, NSS, the screen
#      blanked, the script among 10,000 files), side by side with their
#      floor, the middle of three bare loops writing as many bytes once a
#      second, a third of a second apart; then their
#      system calls, by strace;
#   2. task start: minute boundary to the command's first instruction on the
#      real clock, START_SAMPLES (8) each, beside the floor (clock_nanosleep
#      to the boundary, then sh -c) and a plain loop of one-second polls;
#   3. key answer: a key written to the pty until the bar's new row arrives,
#      KEY_COUNT (200) keys, by turns with less;
#   4. scale: start-up to the drawn screen and peak memory for 10, 1,000 and
#      65,535 task lines beside less, peak memory for scripts of 1,000,000
#      lines and of CHECK, and the micro-benchmarks of one idle poll.
# PARTS=34 (say) runs only those parts; all four by default.
# BEFORE=PATH (a qvtakt built from another tree, say the one before a change)
# runs beside this tree's in every part, by turns and in the same windows,
# so that the two are compared under one load.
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
# The parts to run, by number: PARTS=34 runs the key answer and the scale.
PARTS=${PARTS:-1234}
part() { [[ $PARTS == *"$1"* ]]; }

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
BEFORE=${BEFORE:-}
if [ -n "$BEFORE" ] && [ ! -x "$BEFORE" ]; then
    echo "BEFORE=$BEFORE is no program" >&2
    exit 1
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qvtakt-bench.XXXXXX") || exit 1
export STATE_DIRECTORY=$WORK/state # the journals, never the tester's home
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
if part 1; then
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

# System calls of a process over SECONDS, counted by strace: "CALLS/s NAME
# COUNT NAME COUNT ..." (a second window, after the one of the processor
# figures, which strace would disturb).
syscall_rates() { # PID SECONDS
    command -v strace >/dev/null || { echo "-1"; return; }
    timeout "$2" strace -c -q -p "$1" -o "$WORK/strace.$1" >/dev/null 2>&1
    awk -v s="$2" '
        $1 ~ /^[0-9.]+$/ && NF >= 5 && $NF != "total" { calls[$NF] += $4; total += $4 }
        END { printf "%.2f", total / s; for (c in calls) printf " %s %d", c, calls[c]; print "" }' "$WORK/strace.$1"
}

echo "== 1. idle cost: schedulers waiting ${IDLE_SECONDS} s on 20 tasks beside their floor (tmux, real clock)"
dir=$WORK/idle
mkdir -p "$dir"
# Twenty tasks from two hours ahead on, so that none comes due meanwhile.
base=$(($(date +%s) + 7200))
for i in $(seq 0 19); do
    echo "$(date -d "@$((base + i * 600))" +%H:%M),echo task $i"
done >"$dir/QVTAKT.TKT"
# The same script found only without regard to case, among 10,000 files.
mkdir -p "$dir/many"
(cd "$dir/many" && seq -f 'file%05g.txt' 10000 | xargs touch)
cp "$dir/QVTAKT.TKT" "$dir/many/qvtakt.tkt"
# One scheduler a script: each of the others waits on a copy of its own.
for name in idle2 idle3 nss blank before before2 before3; do
    mkdir -p "$dir/$name" && cp "$dir/QVTAKT.TKT" "$dir/$name/"
done
# All in one window, side by side under the same load: the scheduler with the
# screen saver's countdown ticking, without a screen saver (NSS), with its
# screen blanked (SS3, measured once blank), with its script among 10,000
# files, and the floor: bare loops writing 58 bytes once a second to panes
# of the same kind. Three of them, a third of a second apart so that none
# meets another's wake-up, and the middle one is the floor: one alone moved
# from 57 to 157 us a second from window to window on a quiet machine while
# the scheduler stayed within a tenth. The scheduler and the tree before are
# three each as well, the middle one taken: in one window, three of one build
# cost 95, 108 and 109 us a second, each where the kernel had placed it.
session_start idle "$dir" "$BIN"
session_start idle2 "$dir/idle2" "$BIN"
session_start idle3 "$dir/idle3" "$BIN"
session_start nss "$dir/nss" "$BIN" NSS
session_start blank "$dir/blank" "$BIN" SS3
session_start many "$dir/many" "$BIN"
if [ -n "$BEFORE" ]; then
    for name in before before2 before3; do session_start "$name" "$dir/$name" "$BEFORE"; done
fi
for phase in 0 333 667; do session_start "writer$phase" "$dir" "$DRIVER" writer 58 "$phase"; done
if session_wait_text idle 'Esc Ende' 10 && session_wait_text nss 'Esc Ende' 10 &&
    session_wait_text many 'Esc Ende' 10; then
    declare -A watched=([qvtakt]=$(session_pid idle) [qvtakt2]=$(session_pid idle2)
        [qvtakt3]=$(session_pid idle3) [nss]=$(session_pid nss)
        [blank]=$(session_pid blank) [many]=$(session_pid many)
        [writer0]=$(session_pid writer0) [writer333]=$(session_pid writer333)
        [writer667]=$(session_pid writer667))
    if [ -n "$BEFORE" ]; then
        for name in before before2 before3; do
            session_wait_text "$name" 'Esc Ende' 10 && watched[$name]=$(session_pid "$name")
        done
    fi
    if [ "$PEERS" = 1 ]; then
        start_peer atd -f
        watched[atd]=$PEER_PID
        start_peer cron -f
        watched[cron]=$PEER_PID
    fi
    sleep 5 # past the start-ups and the blanking
    declare -A rates=()
    measure_idle rates watched
    # The floor, the scheduler and the tree before: the middle of three, by
    # processor time (each rate starts with it).
    middle_of() { # NAME NAME NAME: those of the three rates, into rates[NAME]
        local name lines=""
        printf '   %-6s the three: ' "${1%%[0-9]*}"
        for name in "$@"; do
            [ -n "${rates[$name]:-}" ] || return
            lines+="${rates[$name]}"$'\n'
            printf '%.4f ' "${rates[$name]%% *}"
        done
        echo "%, the middle one taken"
        rates[$1]=$(printf '%s' "$lines" | sort -g | sed -n 2p)
    }
    middle_of writer0 writer333 writer667
    rates[writer]=${rates[writer0]}
    read -r writer_cpu _ <<<"${rates[writer]}"
    middle_of qvtakt qvtakt2 qvtakt3
    [ -n "$BEFORE" ] && middle_of before before2 before3
    for name in qvtakt before nss blank many writer atd cron; do
        [ -n "${rates[$name]:-}" ] || continue
        read -r cpu vol invol writes bytes cpu_ticks < <(echo "${rates[$name]}")
        printf '   %-6s processor %.4f %% of one core (utime+stime %.3f %%); wake-ups %.3f a second (voluntary switches; pre-emptions %.3f); %.3f writes, %.1f bytes a second\n' \
            "$name" "$cpu" "$cpu_ticks" "$vol" "$invol" "$writes" "$bytes"
        case $name in
        qvtakt)
            idle_cpu=$cpu
            target "idle: processor" "$(printf '%.4f %%' "$cpu")" \
                "$(printf 'at most 1.2 x floor %.4f %%' "$writer_cpu")" \
                "$(is_true "$cpu <= 1.2 * $writer_cpu")"
            # A wake-up is a wait that ended: a voluntary switch. A
            # pre-emption (the pty's flush work taking the processor as a
            # write returns) is none.
            target "idle: wake-ups" "$(printf '%.3f a second' "$vol")" "at most 1.1 a second" \
                "$(is_true "$vol <= 1.1")"
            target "idle: write calls" "$(printf '%.3f a second' "$writes")" \
                "one a presentation (1 a second)" "$(is_true "$writes <= 1.05")"
            target "idle: bytes, countdown ticking" "$(printf '%.1f a second' "$bytes")" \
                "at most 60 a second" "$(is_true "$bytes <= 60")"
            ;;
        nss)
            target "idle: bytes, NSS" "$(printf '%.1f a second' "$bytes")" "at most 60 a second" \
                "$(is_true "$bytes <= 60")"
            ;;
        blank)
            target "idle: bytes, screen blanked" "$(printf '%.1f a second' "$bytes")" \
                "at most 60 a second" "$(is_true "$bytes <= 60")"
            ;;
        before)
            printf '   before: processor %.2f x the floor, %.2f x this tree'"'"'s\n' \
                "$(calc "$cpu / $writer_cpu")" "$(calc "$cpu / $idle_cpu")"
            ;;
        many)
            target "idle: script among 10,000 files" "$(printf '%.4f %%' "$cpu")" \
                "$(printf 'at most 1.2 x floor %.4f %%' "$writer_cpu")" \
                "$(is_true "$cpu <= 1.2 * $writer_cpu")"
            ;;
        esac
    done
    stop_started
    # The system calls, in a window of their own.
    for name in qvtakt before nss many; do
        [ -n "${watched[$name]:-}" ] || continue
        read -r per_second counts < <(syscall_rates "${watched[$name]}" 10)
        printf '   %-6s system calls %.2f a second over 10 s:%s\n' "$name" "$per_second" \
            "$(echo " $counts" | awk '{ for (i = 1; i < NF; i += 2) printf " %s %.1f/s", $i, $(i + 1) / 10 }')"
        [ "$name" = qvtakt ] && target "idle: system calls" "$(printf '%.2f a second' "$per_second")" \
            "at most 3 a second" "$(is_true "$per_second >= 0 && $per_second <= 3")"
        [ "$name" = many ] && target "idle: calls, 10,000 files" "$(printf '%.2f a second' "$per_second")" \
            "at most 3 a second" "$(is_true "$per_second >= 0 && $per_second <= 3")"
    done
else
    target "idle: the screen was drawn" "no" "yes" 0
fi
for name in idle nss blank many before; do session_end "$name"; done
for phase in 0 333 667; do tmux_ kill-session -t "writer$phase" >/dev/null 2>&1; done

fi

# --- 2. Task start ------------------------------------------------------------
if part 2; then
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
[ -n "$BEFORE" ] && kinds+=(before)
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
    scheduler | logbook | before)
        for k in $(seq 0 $((count - 1))); do
            echo "$(TZ=$tz date -d "@$((first + k * 60))" +%H:%M),$command"
        done >"$dir/QVTAKT.TKT"
        args=()
        [ "$kind" = logbook ] && args=(LQV.LOG)
        program=$BIN
        [ "$kind" = before ] && program=$BEFORE
        session_start "start$index" "$dir" env TZ="$tz" "$program" "${args[@]}"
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
    case ${slots[$index]} in scheduler | logbook | before) session_end "start$index" ;; esac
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
    before) label='scheduler before (BEFORE)' ;;
    *) label=$kind ;;
    esac
    printf '   %-32s median %9.3f ms, worst %9.3f ms (%d samples): %s\n' "$label" \
        "${median[$kind]}" "${worst[$kind]}" "$n" "$(tr '\n' ' ' <"$WORK/start-$kind")"
    if [ "$kind" = cron ] && [ "$n" -gt 0 ]; then
        # cron starts its commands at a point of the minute that drifts from
        # one start to the next: its figure is the range.
        printf '   %-32s from %.0f to %.0f ms after the minute\n' "cron's range" \
            "$(sort -g "$WORK/start-cron" | head -1)" "${worst[cron]}"
    fi
done
floor_median=${median[floor]} floor_worst=${worst[floor]}
measured=$((samples[floor] > 0 && samples[scheduler] > 0))
target "start: median" "$(printf '%.3f ms' "${median[scheduler]}")" \
    "$(printf 'at most 1.1 x floor %.3f ms' "$floor_median")" \
    "$(is_true "$measured && ${median[scheduler]} <= 1.1 * $floor_median")"
target "start: worst" "$(printf '%.3f ms' "${worst[scheduler]}")" \
    "$(printf 'at most floor %.3f ms + 3 ms' "$floor_worst")" \
    "$(is_true "$measured && ${worst[scheduler]} <= $floor_worst + 3")"
printf '   the log line on disk before the command: %+.3f ms (median with a log book less without)\n' \
    "$(calc "${median[logbook]} - ${median[scheduler]}")"

fi

# --- 3. Key answer ------------------------------------------------------------
if part 3; then
echo "== 3. key answer: Down and Up by turns on a pty (TERM=xterm-256color), beside less and a raw echo; Down scrolling the list"
dir=$WORK/keys
mkdir -p "$dir"
write_script "$dir/QVTAKT.TKT" 20
mkdir -p "$dir/scroll"
write_script "$dir/scroll/QVTAKT.TKT" 100
awk 'BEGIN { for (i = 0; i < 100; i++) printf "job %05d\n", i }' >"$dir/lines.txt"
up=$(tput -T xterm-256color kcuu1 | sed 's/\x1b/\\e/')
down=$(tput -T xterm-256color kcud1 | sed 's/\x1b/\\e/')
# In rounds of one driver each, every kind on a pty of its own and taking its
# keys by turns with the others, one key each in a row, so that all meet the
# machine in the same state. Down moves the bar onto job 00001, Up back onto
# job 00000, each timed to the arrival of the row the bar moved to; in less,
# Down brings line 25 and Up line 1 back. Then Down on the list's last row,
# which scrolls all 14 rows of it (13 Downs bring the bar there first), timed
# to the end of the answer's output, beside less, whose every Down scrolls.
kinds=(qvtakt echo)
if command -v less >/dev/null; then
    kinds+=(less)
else
    echo "   (less is not installed: there is nothing to compare with)"
fi
[ -n "$BEFORE" ] && kinds+=(before)
for kind in "${kinds[@]}"; do : >"$WORK/keys-$kind" >"$WORK/scroll-$kind"; done
mkdir -p "$dir/before" "$dir/scroll-before" # one scheduler a script
cp "$dir/QVTAKT.TKT" "$dir/before/" && cp "$dir/scroll/QVTAKT.TKT" "$dir/scroll-before/"
# The driver on one processor and every program on another, the same for
# all: where the kernel places a process decides much of a key's answer
# (four wake-ups across processors), and two schedulers of one build, side
# by side, were 17 % apart unpinned and within 5 % pinned.
pin_driver=() pin_program=()
if command -v taskset >/dev/null; then
    read -r -a cpus < <(taskset -pc $$ 2>/dev/null | sed 's/.*: //' | tr ',' '\n' |
        awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; c++) printf "%d ", c }')
    if [ "${#cpus[@]}" -ge 3 ]; then # the first is left to the rest of the machine
        pin_driver=(taskset -c "${cpus[1]}") pin_program=(taskset -c "${cpus[2]}")
    fi
fi
key_programs=() scroll_programs=() key_kinds=() scroll_kinds=()
for kind in "${kinds[@]}"; do
    [ ${#key_programs[@]} -gt 0 ] && key_programs+=(:::)
    case $kind in
    qvtakt) key_programs+=("$up" 'job 00000' "$down" 'job 00001' -- "${pin_program[@]}" env -C "$dir" "$BIN") ;;
    before) key_programs+=("$up" 'job 00000' "$down" 'job 00001' -- "${pin_program[@]}" env -C "$dir/before" "$BEFORE") ;;
    # The floor: one wait, one read and one write of the row a key.
    echo) key_programs+=("$up" 'job 00000' "$down" 'job 00001' -- "${pin_program[@]}" "$DRIVER" echo) ;;
    less) key_programs+=("$up" 'job 00000' "$down" 'job 00024' -- "${pin_program[@]}" env -C "$dir" LESS= less lines.txt) ;;
    esac
    key_kinds+=("$kind")
    [ "$kind" = echo ] && continue
    [ ${#scroll_programs[@]} -gt 0 ] && scroll_programs+=(:::)
    case $kind in
    qvtakt) scroll_programs+=(13 "$down" 'Esc Ende' -- "${pin_program[@]}" env -C "$dir/scroll" "$BIN") ;;
    before) scroll_programs+=(13 "$down" 'Esc Ende' -- "${pin_program[@]}" env -C "$dir/scroll-before" "$BEFORE") ;;
    less) scroll_programs+=(0 "$down" 'job 00023' -- "${pin_program[@]}" env -C "$dir" LESS= less lines.txt) ;;
    esac
    scroll_kinds+=("$kind")
done
# Each answer line is "answer P MS", P counting the programs from 1.
sort_answers() { # PREFIX KIND...
    local prefix=$1
    shift
    awk -v prefix="$WORK/$prefix" -v names="$*" 'BEGIN { split(names, kind, " ") }
        $1 == "answer" { print $3 >>(prefix "-" kind[$2]) }'
}
# Eight rounds, each with programs started afresh: a process's place among
# the processors and in memory differs from one start to the next.
rounds=8
per_round=$((KEY_COUNT / rounds))
scroll_keys=$((per_round < 80 ? per_round : 80)) # 100 tasks, 13 Downs first
for round in $(seq 1 "$rounds"); do
    TERM=xterm-256color "${pin_driver[@]}" "$DRIVER" keys "$per_round" "${key_programs[@]}" |
        sort_answers keys "${key_kinds[@]}"
    TERM=xterm-256color "${pin_driver[@]}" "$DRIVER" scroll "$scroll_keys" "${scroll_programs[@]}" |
        sort_answers scroll "${scroll_kinds[@]}"
done
[ -n "${pin_driver[*]}" ] && echo "   pinned: the driver to processor ${pin_driver[2]}, every program to ${pin_program[2]}"
declare -A key_median=() key_worst=() key_count=() scroll_median=() scroll_worst=() scroll_count=()
for kind in "${kinds[@]}"; do
    read -r "key_median[$kind]" "key_worst[$kind]" "key_count[$kind]" < <(median_max <"$WORK/keys-$kind")
    read -r "scroll_median[$kind]" "scroll_worst[$kind]" "scroll_count[$kind]" < <(median_max <"$WORK/scroll-$kind")
    printf '   %-6s %3d keys: median %.3f ms, worst %.3f ms' "$kind" "${key_count[$kind]}" \
        "${key_median[$kind]}" "${key_worst[$kind]}"
    [ "$kind" = echo ] && printf ' (the floor)'
    [ "${scroll_count[$kind]}" -gt 0 ] &&
        printf '; scrolling %3d Downs: median %.3f ms, worst %.3f ms' "${scroll_count[$kind]}" \
            "${scroll_median[$kind]}" "${scroll_worst[$kind]}"
    echo
done
if [ "${key_count[qvtakt]}" -gt 0 ]; then
    target "keys: median answer" "$(printf '%.3f ms' "${key_median[qvtakt]}")" \
        "$(printf 'at most 1.1 x less %.3f ms' "${key_median[less]}")" \
        "$(is_true "${key_count[less]} > 0 && ${key_median[qvtakt]} <= 1.1 * ${key_median[less]}")"
    target "keys: Down scrolling the list" "$(printf '%.3f ms' "${scroll_median[qvtakt]}")" \
        "$(printf 'at most 1.1 x less %.3f ms' "${scroll_median[less]}")" \
        "$(is_true "${scroll_count[less]} > 0 && ${scroll_count[qvtakt]} > 0 && ${scroll_median[qvtakt]} <= 1.1 * ${scroll_median[less]}")"
else
    target "keys: answered" "no" "yes" 0
fi

fi

# --- 4. Scale -----------------------------------------------------------------
if part 4; then
echo "== 4. scale: start-up to the drawn screen and peak memory (pty, 5 runs each), beside less"
# Start-ups of COMMAND in DIRECTORY until MARKER: "MEDIAN WORST PEAK_KB".
startups() { # DIRECTORY MARKER COMMAND...
    local dir=$1 marker=$2 line
    shift 2
    : >"$WORK/startup" >"$WORK/memory"
    for run in 1 2 3 4 5; do
        line=$(cd "$dir" && TERM=xterm-256color "$DRIVER" start "$marker" -- "$@")
        echo "$line" | sed 's/.*startup_ms=\([0-9.]*\).*/\1/' >>"$WORK/startup"
        echo "$line" | sed 's/.*vmhwm_kb=\([0-9]*\).*/\1/' >>"$WORK/memory"
    done
    read -r up_median up_worst _ < <(median_max <"$WORK/startup")
    read -r _ mem_max _ < <(median_max <"$WORK/memory")
    echo "$up_median $up_worst $mem_max"
}
for n in 10 1000 65535; do
    dir=$WORK/scale-$n
    mkdir -p "$dir"
    write_script "$dir/QVTAKT.TKT" "$n"
    read -r up_median up_worst mem_max < <(startups "$dir" 'Esc Ende' "$BIN")
    printf '   %5d lines: start-up median %.1f ms (worst %.1f), VmHWM %.1f MB\n' "$n" \
        "$up_median" "$up_worst" "$(calc "$mem_max / 1024")"
done
# The same 10 lines with a full journal (1 MB, the size it is rotated at):
# the start reads its newest 1,000 runs into the history.
dir=$WORK/journal-10
mkdir -p "$dir"
write_script "$dir/QVTAKT.TKT" 10
mkdir -p "$STATE_DIRECTORY"
awk 'BEGIN { for (i = 0; bytes < 1048476; i++) {
        line = sprintf("2026-12-31T%02d:%02d:00+01:00\tclock\t0\t0.012\techo job %05d", int(i / 60) % 24, i % 60, i)
        print line; bytes += length(line) + 1 } }' \
    >"$STATE_DIRECTORY/$(realpath "$dir/QVTAKT.TKT" | tr / %).runs"
read -r journal_up journal_worst journal_mem < <(startups "$dir" 'Esc Ende' "$BIN")
printf '   10 lines and a 1 MB journal: start-up median %.1f ms (worst %.1f), VmHWM %.1f MB\n' \
    "$journal_up" "$journal_worst" "$(calc "$journal_mem / 1024")"
dir=$WORK/scale-65535
if [ -n "$BEFORE" ]; then
    read -r before_up before_worst before_mem < <(startups "$dir" 'Esc Ende' "$BEFORE")
    printf '   before, 65535 lines: start-up median %.1f ms (worst %.1f), VmHWM %.1f MB\n' \
        "$before_up" "$before_worst" "$(calc "$before_mem / 1024")"
fi
if command -v less >/dev/null; then
    read -r less_up less_worst less_mem < <(startups "$dir" 'job 00020' less QVTAKT.TKT)
    printf '   less on those 65,535 lines: start-up median %.1f ms (worst %.1f), VmHWM %.1f MB\n' \
        "$less_up" "$less_worst" "$(calc "$less_mem / 1024")"
fi
target "scale: start-up at 65,535 lines" "$(printf '%.1f ms' "$up_median")" "at most 10 ms" \
    "$(is_true "$up_median <= 10")"
target "scale: memory at 65,535 lines" "$(printf '%.1f MB' "$(calc "$mem_max / 1024")")" \
    "at most 16 MB" "$(is_true "$mem_max <= 16 * 1024")"

# Large scripts: peak memory (GNU time's maximum resident set, on a pty for
# the scheduler) of a 1,000,000-line script with 65,535 tasks among comments,
# of refusing 1,000,000 task lines, and of CHECK; each at most 16 MB.
echo "== 4. scale: large scripts, peak memory"
big=$WORK/big
over=$WORK/over
mkdir -p "$big" "$over"
awk 'BEGIN { n = 65535; for (i = 0; i < 1000000; i++) {
        if (i % 15 == 0 && t < n) { m = int(t * 1440 / n)
            printf "%02d:%02d:%02d,echo job %05d\n", int(m / 60), m % 60, t % 60, t; t++ }
        else printf "; comment %07d, a line of about forty bytes\n", i } }' >"$big/QVTAKT.TKT"
write_script "$over/QVTAKT.TKT" 1000000
peak_kb() { # DIRECTORY ARGS...: the scheduler on a pty until it ends
    local dir=$1
    shift
    (cd "$dir" && TERM=xterm-256color timeout 20 script -qec \
        "/usr/bin/time -f %M -o $WORK/peak $(printf '%q ' "$BIN" "$@")" /dev/null \
        </dev/null >/dev/null 2>&1)
    tail -1 "$WORK/peak" 2>/dev/null || echo 1e9
}
if [ -x /usr/bin/time ] && command -v script >/dev/null; then
    printf '   %s: %s bytes, %s lines\n' "1,000,000 lines, 65,535 tasks" \
        "$(stat -c %s "$big/QVTAKT.TKT")" "$(wc -l <"$big/QVTAKT.TKT")"
    read -r big_up _ big_mem < <(startups "$big" 'Esc Ende' "$BIN")
    printf '   scheduler, 1,000,000 lines with 65,535 tasks: start-up %.1f ms, VmHWM %.1f MB\n' \
        "$big_up" "$(calc "$big_mem / 1024")"
    target "memory: 1,000,000-line script" "$(printf '%.1f MB' "$(calc "$big_mem / 1024")")" \
        "at most 16 MB" "$(is_true "$big_mem <= 16 * 1024")"
    over_mem=$(peak_kb "$over")
    printf '   scheduler refusing 1,000,000 task lines: peak %.1f MB\n' "$(calc "$over_mem / 1024")"
    target "memory: refusing 1,000,000 tasks" "$(printf '%.1f MB' "$(calc "$over_mem / 1024")")" \
        "at most 16 MB" "$(is_true "$over_mem <= 16 * 1024")"
    for case in scale-65535 big over; do
        (cd "$WORK/$case" && /usr/bin/time -f %M -o "$WORK/peak" "$BIN" CHECK >/dev/null 2>&1)
        check_mem=$(tail -1 "$WORK/peak")
        printf '   CHECK of %s: peak %.1f MB\n' "$case" "$(calc "$check_mem / 1024")"
        target "memory: CHECK, $case" "$(printf '%.1f MB' "$(calc "$check_mem / 1024")")" \
            "at most 16 MB" "$(is_true "$check_mem <= 16 * 1024")"
    done
fi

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

fi

echo "== summary: target, figure, goal (load at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '   %s\n' "${SUMMARY[@]}"
echo "== $MISSED target(s) missed"
