# shellcheck shell=bash
# Shared by the reliability tests, after lib.sh: the program under the faked
# clock's library directly, not under the faketime launcher, so that the
# pane's shell is its parent and sees how it died (the launcher reports any
# signal as status 1, and outlives a killed child).

FAKETIME_LIB=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
[ -n "$FAKETIME_LIB" ] || tt_fail_now 'libfaketime not found'

# rl_start [ARGUMENTS...]: qvtakt at 2026-03-14 10:00:00.
rl_start() {
    tt_start_cmd -- env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@2026-03-14 10:00:00" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 "$TT_BIN" "$@"
}

# The pane shell's child: the program, or what runs it.
rl_program_pid() {
    local pane pid
    pane=$(tmux_ display-message -p -t tt '#{pane_pid}')
    for _ in $(seq 50); do
        pid=$(ps -o pid= --ppid "$pane" | head -1 | tr -d ' ')
        [ -n "$pid" ] && [ "$(ps -o comm= -p "$pid")" != sleep ] && {
            echo "$pid"
            return 0
        }
        sleep 0.1
    done
    return 1
}

# rl_track: remembers the running program, so that one which hangs or spins
# where it must not is killed when the test ends (the end of its tmux server
# does not reach a process stuck in a restarting call).
RL_PIDS=()
rl_track() {
    local pid
    pid=$(rl_program_pid) && RL_PIDS+=("$pid")
}
rl_kill_left() {
    local pid
    for pid in "${RL_PIDS[@]}"; do
        [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = qvtakt ] && kill -KILL "$pid"
    done
    return 0
}
trap 'rl_kill_left; tt_cleanup' EXIT
