#!/bin/bash
# Writes bench/idle_order.txt: the code sections of the functions an idle
# wake-up runs, then those a key runs, in the order they first run. The
# product's link lays them out together in that order (CMakeLists.txt), so
# that a wake-up reaches few pages of code.
#
#   bash bench/idle_order.sh [BUILD_DIRECTORY]
#
# Needs valgrind, tmux and addr2line; the build (default build-bench) must be
# a GCC Release build. Run it again when the functions of the idle path
# change; a stale entry only goes unused.

set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-bench}
BIN=$BUILD/qvtakt
for tool in valgrind tmux addr2line awk; do
    command -v "$tool" >/dev/null || { echo "bench/idle_order.sh needs $tool" >&2; exit 1; }
done
[ -x "$BIN" ] || { echo "no $BIN: build it first" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qvtakt-order.XXXXXX")
SOCKET=$WORK/.tmux.sock
trap 'tmux -S "$SOCKET" kill-server >/dev/null 2>&1; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
base=$(($(date +%s) + 7200))
for i in $(seq 0 19); do
    echo "$(date -d "@$((base + i * 600))" +%H:%M),echo task $i"
done >"$WORK/QVTAKT.TKT"

tmux -S "$SOCKET" -f /dev/null new-session -d -s order -x 80 -y 25 \
    "cd $WORK && exec env TERM=tmux-256color LANG=C.UTF-8 valgrind --tool=lackey \
     --trace-mem=yes --trace-syscalls=yes --log-file=$WORK/trace $BIN" \; set-option -g status off
sleep 12 # past the start, then several idle wake-ups
pid=$(tmux -S "$SOCKET" display-message -p -t order "#{pane_pid}")
cat "/proc/$pid/maps" >"$WORK/maps"
for _ in 1 2 3; do
    tmux -S "$SOCKET" send-keys -t order Down
    sleep 0.5
    tmux -S "$SOCKET" send-keys -t order Up
    sleep 0.5
done
sleep 2
tmux -S "$SOCKET" send-keys -t order Escape
sleep 3

# The program's code mapping: its lowest address is offset 0 of the file.
# (Hexadecimal by hand: not every awk reads it.)
HEX='function hex(s, i, n) { n = 0; s = tolower(s)
    for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return n }'
read -r low high < <(awk -v bin="$(readlink -f "$BIN")" "$HEX"'
    $6 == bin { split($1, r, "-"); lo = hex(r[1]); hi = hex(r[2])
        if (min == "" || lo < min) min = lo; if (hi > max) max = hi }
    END { printf "%.0f %.0f\n", min, max }' "$WORK/maps")
# Instructions of the program from the second wait on, in the order first
# run: the idle wake-ups, then the keys, whose answers follow the last one.
awk -v low="$low" -v high="$high" "$HEX"'
    /^sys_ppoll/ { waits++ }
    waits >= 2 && $1 == "I" {
        split($2, a, ","); x = hex(a[1])
        if (x >= low && x < high && !(x in seen)) { seen[x] = 1; printf "0x%x\n", x - low }
    }' "$WORK/trace" >"$WORK/addresses"
addr2line -f -e "$BIN" <"$WORK/addresses" | awk 'NR % 2 == 1 && $1 != "??" && !($1 in seen) {
        seen[$1] = 1; print ".text." $1 }' >"$ROOT/bench/idle_order.txt"
echo "bench/idle_order.txt: $(wc -l <"$ROOT/bench/idle_order.txt") functions"
