#!/usr/bin/env bash
# The real binary without a terminal: option errors, help and the refusal to
# start the screen, read from its standard streams and exit status.
set -u

bin=$(realpath "${1:-build/qvtakt}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run ARGUMENTS... : status in $status, streams in $dir/out and $dir/err.
run() {
    "$bin" "$@" </dev/null >"$dir/out" 2>"$dir/err"
    status=$?
}

# expect_run NAME STATUS STDOUT STDERR -- ARGUMENTS...   (streams exact, as printf formats)
expect_run() {
    local name=$1 want_status=$2 want_out=$3 want_err=$4
    shift 5
    run "$@"
    [ "$status" -eq "$want_status" ] || fail "$name: status $status, expected $want_status"
    # shellcheck disable=SC2059
    printf "$want_out" | cmp -s - "$dir/out" || fail "$name: stdout was: $(cat -A "$dir/out")"
    # shellcheck disable=SC2059
    printf "$want_err" | cmp -s - "$dir/err" || fail "$name: stderr was: $(cat -A "$dir/err")"
}

not_found='\nScript file not found !!!\n'
bad_logoff='\nWrong format in logoff time. Programm terminated ...\n'
no_terminal='qvtakt: standard input and output must be a terminal\n'
log_too_long='\nLog file name too long. Programm terminated ...\n'

expect_run missing-script 1 '' "$not_found" -- FMISSING
expect_run missing-default 1 '' "$not_found" -- F
expect_run logoff-25 1 '' "$bad_logoff" -- LOG25:00
expect_run logoff-empty 1 '' "$bad_logoff" -- /LOG
expect_run logoff-logbook 1 '' "$bad_logoff" -- LOGBOOK.TXT
expect_run error-before-help 1 '' "$bad_logoff" -- LOG25 HELP

# A log book path of 129 characters is refused, not cut to another file's name.
expect_run log-129 1 '' "$log_too_long" -- "L$(printf 'P%.0s' $(seq 129))"
expect_run log-128 1 '' "$no_terminal" -- "L$(printf 'P%.0s' $(seq 128))"

# FC:\MY-JOBS\A.TXT splits at the hyphen and looks for MY.TKT.
mkdir JOBS && echo '7:30,true' >JOBS/A.TKT
expect_run hyphen-missing 1 '' "$not_found" -- 'FC:\MY-JOBS\A.TXT'
echo '7:30,true' >my.tkt
expect_run hyphen-found 1 '' "$no_terminal" -- 'FC:\MY-JOBS\A.TXT'
expect_run first-f-wins 1 '' "$not_found" -- FX FMY

# Valid options, but no terminal for the screen.
expect_run no-terminal 1 '' "$no_terminal" --
expect_run no-terminal-options 1 '' "$no_terminal" -- -ss300 /nss mono LOG18 'L\tmp\x.log'

# Help: usage on standard output, status 0, later options not looked at.
for word in '?' H help /HILFE; do
    run "$word"
    [ "$status" -eq 0 ] || fail "help $word: status $status"
    [ ! -s "$dir/err" ] || fail "help $word: stderr was: $(cat "$dir/err")"
    for text in 'Usage: qvtakt' 'F<file>' 'SS<seconds>' 'NSS' 'LOG<time>' 'L<path>' \
        'time,command ; comment'; do
        grep -qF -- "$text" "$dir/out" || fail "help $word: no '$text' in: $(cat "$dir/out")"
    done
done
run SS10 HELP LOG25:00 FMISSING
[ "$status" -eq 0 ] && [ ! -s "$dir/err" ] && grep -q 'Usage: qvtakt' "$dir/out" ||
    fail "options after help were processed (status $status): $(cat "$dir/err")"

# The long options: no terminal needed, answered before any other word.
expect_run version 0 'qvtakt 1.0\n' '' -- --version
expect_run version-first 0 'qvtakt 1.0\n' '' -- FMISSING --version
run --help
[ "$status" -eq 0 ] && [ ! -s "$dir/err" ] && head -1 "$dir/out" | grep -qx 'Usage: qvtakt \[option ...\]' ||
    fail "--help (status $status): $(cat "$dir/out" "$dir/err")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "cli: all passed"
