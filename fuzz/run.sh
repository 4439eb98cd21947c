#!/usr/bin/env bash
# Runs every fuzz target from its seed corpus, for a time or a number of
# inputs, and prints how many inputs each ran. A finding fails the run and
# leaves its input (crash-*, timeout-*) in the working directory.
#
#   bash fuzz/run.sh BUILD/fuzz SECONDS         each target for SECONDS
#   bash fuzz/run.sh BUILD/fuzz 0 RUNS          each target for RUNS inputs
set -euo pipefail
bin=$1
seconds=$2
runs=${3:-0}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qvtakt-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
limit=(-max_total_time="$seconds")
[ "$runs" -gt 0 ] && limit=(-runs="$runs")
status=0
for target in normalise_time options script_reader key_decoder journal_line; do
    mkdir -p "$work/$target"
    # New inputs go to the scratch corpus, never into the seeds.
    if "$bin/${target}_fuzz" "${limit[@]}" -print_final_stats=1 -timeout=10 -rss_limit_mb=1024 \
        -artifact_prefix="$PWD/$target-" "$work/$target" "$here/corpus/$target" \
        >"$work/$target.log" 2>&1; then
        count=$(awk '/stat::number_of_executed_units/ {print $NF}' "$work/$target.log")
        echo "fuzz $target: $count inputs, no finding"
    else
        echo "fuzz $target: FINDING" >&2
        tail -40 "$work/$target.log" >&2
        status=1
    fi
done
exit $status
