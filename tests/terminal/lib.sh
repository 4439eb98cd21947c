# shellcheck shell=bash
# Terminal-test harness: the real qvtakt in a private tmux server, 80 x 25,
# under faketime, in a fresh temporary directory. Source it from a *_test.sh
# that CTest runs as `bash script path/to/qvtakt`:
#
#   source "$(dirname "$0")/lib.sh" "$@"
#   tt_start -t '2026-03-14 10:00:00' M     # qvtakt with the argument M
#   tt_wait_text 'QV TAKT Version 1.0' || tt_fail_now 'no screen'
#   tt_expect 'title row' "$(tt_cells 0 30 19)" 'QV TAKT Version 1.0'
#   tt_expect 'title attr' "$(tt_attr 0 0)" 70
#   tt_finish
#
# Setup (done when sourced): TT_BIN the binary ($1, else $QVTAKT, else
# build/qvtakt), TT_DIR a fresh temporary directory (the program's working
# directory), a private tmux socket, cleanup on every way out (tmux server
# killed, TT_DIR removed, stale /dev/shm/faketime_* of dead processes removed).
# Every session gets a fresh server socket.
#
# Starting
#   tt_start [-t 'YYYY-MM-DD HH:MM:SS'] [-l LANG] [-T TERM] [-e VAR=VALUE]...
#            [-x COLUMNS] [-y ROWS] [-o 'TMUX COMMAND']... [--] [ARGUMENTS...]
#       Runs TT_BIN with the arguments in a new session (default 80 x 25,
#       TERM=tmux-256color, LANG=C.UTF-8, time $TT_TIME). Each -o is a tmux
#       command run with the session's creation, before the program writes
#       (e.g. 'set-window-option -g alternate-screen off'). One program a
#       test at a time; call tt_stop before starting the next.
#   tt_start_cmd [same options] -- COMMAND [ARGUMENTS...]
#       The same for any command (the harness tests itself with it).
#   tt_start_moving [same options as tt_start] [--] [ARGUMENTS...]
#       Like tt_start, but with a clock that tt_set_clock can move while the
#       program runs (libfaketime reads its offset from a file at every call).
#   tt_set_clock 'YYYY-MM-DD HH:MM:SS[ ZONE]'
#       From now on the clock shows that time (local to the session's TZ
#       unless a zone is given) and runs on from there; the monotonic clock
#       is not touched, as a daylight-saving change or a step of the system
#       clock leaves it.
#   tt_write NAME             writes stdin to TT_DIR/NAME (a script file...).
#   tt_write_crlf NAME        the same with every line ended by CR LF.
#
# Reading the screen (rows and columns count from 0)
#   tt_screen                 the whole pane as text.
#   tt_row R                  row R as text, trailing blanks kept.
#   tt_cells R C [N]          N characters (default 1) of row R from column C.
#   tt_glyphs R               row R with what was drawn in the terminal's
#                             line-drawing set (ACS) shown as its Unicode
#                             glyphs (tt_row shows tmux's raw letters there).
#   tt_attrs R                row R's cells as PC attribute bytes, two hex
#                             digits each, blank-separated: colours 0-15
#                             mapped back to the PC's blue-green-red order,
#                             the default colours as 07h, bold as bright,
#                             reverse as swapped colours, blink as 80h.
#   tt_attr R C [N]           N attributes (default 1) from column C, blank-
#                             separated ("1F 1F 07").
#   tt_cursor                 "visible ROW COLUMN" or "hidden ROW COLUMN".
#   tt_alternate              1 when the pane shows the alternate screen.
#
# Waiting (polling capture-pane; each returns 1 on its time limit, default
# $TT_TIMEOUT seconds, and then prints the screen to stderr)
#   tt_wait_text TEXT [SECONDS]       the screen contains TEXT.
#   tt_wait_row R TEXT [SECONDS]      row R contains TEXT.
#   tt_wait_gone TEXT [SECONDS]       the screen no longer contains TEXT.
#   tt_wait_exit [SECONDS]            the program ended; TT_STATUS = its status.
#
# Typing
#   tt_keys KEY...            tmux key names (Enter, Down, F1, M-x, C-c...).
#   tt_type TEXT              the text literally.
#   tt_esc                    Esc alone, then a pause longer than the escape
#                             delay, so that it is not taken as Alt + key.
#
# Afterwards
#   tt_file NAME              contents of TT_DIR/NAME (the log book...).
#   tt_stty_kept              0 when the terminal modes after the program
#                             equal those before it (stty -g in the pane).
#   tt_stop                   kills the session (the next tt_start gets a
#                             fresh one) and waits for its processes to end.
#   tt_wrapped_pid            the process id of a program started under a
#                             wrapper (faketime) in the pane.
#
# Checking
#   tt_expect DESCRIPTION ACTUAL EXPECTED    compares, reports, counts.
#   tt_expect_match DESCRIPTION ACTUAL REGEX
#   tt_fail DESCRIPTION [DETAIL]             counts one failure.
#   tt_fail_now DESCRIPTION                  fails, shows the screen, exits.
#   tt_finish                 exits 0 when nothing failed, else 1.

set -u
export LC_ALL=C.UTF-8 # the harness counts characters, not bytes

TT_BIN=${1:-${QVTAKT:-build/qvtakt}}
case $TT_BIN in /*) ;; *) TT_BIN=$PWD/$TT_BIN ;; esac
# A shell's job control in small, for the tests of stops (perl "$TT_JOB_SHELL" CMD).
TT_JOB_SHELL=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/job_shell.pl
TT_TIME=${TT_TIME:-2026-03-14 10:00:00}
TT_TIMEOUT=${TT_TIMEOUT:-10}
TT_FAILURES=0
TT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qvtakt-tt.XXXXXX") || exit 1
# The journal in the test's folder, never the tester's home.
export STATE_DIRECTORY=$TT_DIR/.state
TT_SOCKET=$TT_DIR/.tmux0.sock
TT_STATUS=
TT_RUN=0

tt_cleanup() {
    tmux -S "$TT_SOCKET" kill-server >/dev/null 2>&1
    rm -rf "$TT_DIR"
    # A killed faketime leaves its shared memory behind; only dead owners' go.
    local file pid
    for file in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
        [ -e "$file" ] || continue
        pid=${file##*_}
        kill -0 "$pid" 2>/dev/null || rm -f "$file"
    done
}
trap tt_cleanup EXIT
trap 'exit 130' INT TERM HUP

for tool in tmux faketime perl; do
    command -v "$tool" >/dev/null || {
        echo "terminal tests need $tool" >&2
        exit 1
    }
done

tmux_() { tmux -S "$TT_SOCKET" "$@"; }

# Shared option parsing of tt_start and tt_start_cmd; sets TT_ARGS to the rest.
tt_parse_start() {
    TT_S_TIME=$TT_TIME TT_S_LANG=C.UTF-8 TT_S_TERM=tmux-256color TT_S_X=80 TT_S_Y=25
    TT_S_ENV=() TT_S_TMUX=()
    local OPTIND opt words
    while getopts 't:l:T:e:x:y:o:' opt; do
        case $opt in
        t) TT_S_TIME=$OPTARG ;;
        l) TT_S_LANG=$OPTARG ;;
        T) TT_S_TERM=$OPTARG ;;
        e) TT_S_ENV+=("$OPTARG") ;;
        x) TT_S_X=$OPTARG ;;
        y) TT_S_Y=$OPTARG ;;
        o)
            read -r -a words <<<"$OPTARG"
            TT_S_TMUX+=(\; "${words[@]}")
            ;;
        *) return 1 ;;
        esac
    done
    shift $((OPTIND - 1))
    TT_ARGS=("$@")
}

tt_launch() {
    TT_RUN=$((TT_RUN + 1))
    TT_STATUS=
    # A fresh socket per session: a server still shutting down removes its
    # socket file and would take a new server's with it.
    tt_stop
    TT_SOCKET=$TT_DIR/.tmux$TT_RUN.sock
    local wrapper=$TT_DIR/.run$TT_RUN.sh
    TT_STATUS_FILE=$TT_DIR/.status$TT_RUN
    TT_STTY_BEFORE=$TT_DIR/.stty-before$TT_RUN
    TT_STTY_AFTER=$TT_DIR/.stty-after$TT_RUN
    {
        echo 'unset LC_ALL LC_CTYPE LC_MESSAGES NO_COLOR COLUMNS LINES'
        printf 'export TERM=%q LANG=%q\n' "$TT_S_TERM" "$TT_S_LANG"
        # What outlives the program (its lock) stays in the test's folder.
        printf 'export STATE_DIRECTORY=%q\n' "$TT_DIR/.state"
        local assignment
        for assignment in "${TT_S_ENV[@]}"; do
            printf 'export %q\n' "$assignment"
        done
        printf 'cd %q || exit 1\n' "$TT_DIR"
        printf 'stty -g >%q 2>/dev/null\n' "$TT_STTY_BEFORE"
        printf '%q ' "$@"
        echo
        echo 'status=$?'
        printf 'stty -g >%q 2>/dev/null\n' "$TT_STTY_AFTER"
        printf 'echo $status >%q.tmp && mv %q.tmp %q\n' "$TT_STATUS_FILE" "$TT_STATUS_FILE" \
            "$TT_STATUS_FILE"
        # Keep the pane alive and untouched: a dead pane gets tmux's notice.
        echo 'exec sleep 100000'
    } >"$wrapper"
    tmux_ -f /dev/null new-session -d -s tt -x "$TT_S_X" -y "$TT_S_Y" \
        "exec /bin/bash --norc --noprofile $(printf %q "$wrapper")" \; \
        set-option -g remain-on-exit on \; set-option -g exit-empty off \; \
        set-option -g status off "${TT_S_TMUX[@]}" >/dev/null || return 1
}

tt_start() {
    tt_parse_start "$@" || return 1
    tt_launch env FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
        faketime -f "@$TT_S_TIME" "$TT_BIN" "${TT_ARGS[@]}"
}

# The offset from the real clock to TIME in the session's TZ: "+N" seconds.
tt_clock_offset() {
    local target
    target=$(TZ=$TT_CLOCK_TZ date -d "$1" +%s) || return 1
    printf '%+d\n' $((target - $(date +%s)))
}

tt_start_moving() {
    tt_parse_start "$@" || return 1
    local lib assignment
    for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 ""; do
        [ -e "$lib" ] && break
    done
    [ -n "$lib" ] || {
        echo 'no libfaketime.so.1 found' >&2
        return 1
    }
    TT_CLOCK_TZ=${TZ-}
    for assignment in "${TT_S_ENV[@]}"; do
        case $assignment in TZ=*) TT_CLOCK_TZ=${assignment#TZ=} ;; esac
    done
    TT_CLOCK_FILE=$TT_DIR/.faketime
    tt_clock_offset "$TT_S_TIME" >"$TT_CLOCK_FILE" || return 1
    tt_launch env LD_PRELOAD="$lib" FAKETIME_TIMESTAMP_FILE="$TT_CLOCK_FILE" \
        FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1 \
        "$TT_BIN" "${TT_ARGS[@]}"
}

# Written whole and renamed, so that no time call reads half an offset.
tt_set_clock() {
    tt_clock_offset "$1" >"$TT_CLOCK_FILE.tmp" && mv "$TT_CLOCK_FILE.tmp" "$TT_CLOCK_FILE"
}

tt_start_cmd() {
    tt_parse_start "$@" || return 1
    tt_launch "${TT_ARGS[@]}"
}

# Waits for the pane's processes to be gone (ended ones an init never takes
# do not count): a program still dying would hold its script's lock against
# the next one.
tt_stop() {
    local session
    session=$(tmux_ display-message -p -t tt '#{pane_pid}' 2>/dev/null)
    tmux_ kill-server >/dev/null 2>&1
    [ -z "$session" ] || tt_poll 5 tt_session_gone "$session"
    return 0
}
tt_session_gone() { ! ps -o stat= -s "$1" 2>/dev/null | grep -qv '^Z'; }

# The process id of the program started under a wrapper (faketime) in the
# pane: the pane's grandchild.
tt_wrapped_pid() {
    local pane child pid
    pane=$(tmux_ display-message -p -t tt '#{pane_pid}')
    for _ in $(seq 50); do
        for child in $(ps -o pid= --ppid "$pane"); do
            pid=$(ps -o pid= --ppid "$child" | head -1 | tr -d ' ')
            [ -n "$pid" ] && echo "$pid" && return 0
        done
        sleep 0.1
    done
    return 1
}

tt_write() { cat >"$TT_DIR/$1"; }
tt_write_crlf() { sed 's/$/\r/' >"$TT_DIR/$1"; }
tt_file() { cat "$TT_DIR/$1"; }

tt_screen() { tmux_ capture-pane -p -N -t tt; }
tt_row() { tmux_ capture-pane -p -N -t tt -S "$1" -E "$1"; }
tt_cells() {
    local text
    text=$(tt_row "$1")
    printf '%s' "${text:$2:${3:-1}}"
}

# The SGR state of capture-pane -e, cell by cell, as PC attribute bytes.
tt_attrs() {
    tmux_ capture-pane -p -e -N -t tt -S "$1" -E "$1" | perl -CS -ne '
        chomp;
        my ($fg, $bg, $bold, $blink, $rev) = (-1, -1, 0, 0, 0);
        my @out;
        my $pc = sub { my $c = shift; ($c & 8) | (($c & 1) << 2) | ($c & 2) | (($c & 4) >> 2) };
        while (length) {
            if (s/^\e\[([0-9;]*)m//) {
                my @p = split /;/, ($1 eq "" ? "0" : $1);
                while (@p) {
                    my $n = shift @p;
                    if ($n == 0) { ($fg, $bg, $bold, $blink, $rev) = (-1, -1, 0, 0, 0) }
                    elsif ($n == 1) { $bold = 1 }
                    elsif ($n == 22) { $bold = 0 }
                    elsif ($n == 5) { $blink = 1 }
                    elsif ($n == 25) { $blink = 0 }
                    elsif ($n == 7) { $rev = 1 }
                    elsif ($n == 27) { $rev = 0 }
                    elsif ($n >= 30 && $n <= 37) { $fg = $n - 30 }
                    elsif ($n >= 90 && $n <= 97) { $fg = $n - 90 + 8 }
                    elsif ($n == 39) { $fg = -1 }
                    elsif ($n >= 40 && $n <= 47) { $bg = $n - 40 }
                    elsif ($n >= 100 && $n <= 107) { $bg = $n - 100 + 8 }
                    elsif ($n == 49) { $bg = -1 }
                    elsif ($n == 38 || $n == 48) {
                        my $kind = shift @p // 0;
                        my $v = $kind == 5 ? (shift @p // 0) : do { splice @p, 0, 3; 7 };
                        if ($n == 38) { $fg = $v } else { $bg = $v }
                    }
                }
            } elsif (s/^\e[()][0-9A-Za-z]// || s/^\e\[[0-9;?]*[A-Za-z]// || s/^[\x0e\x0f]//) {
                # charset switches (line drawing) and other sequences take no cell
            } else {
                s/^(.)//s;
                my $f = $fg < 0 ? 7 : $pc->($fg & 15);
                my $b = $bg < 0 ? 0 : $pc->($bg & 7);
                ($f, $b) = ($b, $f) if $rev;
                $f |= 8 if $bold;
                push @out, sprintf("%02X", ($blink ? 0x80 : 0) | ($b << 4) | $f);
            }
        }
        print join(" ", @out), "\n";'
}

# Row R as glyphs, the line-drawing set (between SO and SI, as tmux shows
# what a program drew with the ACS characters) turned into its Unicode forms.
tt_glyphs() {
    tmux_ capture-pane -p -e -N -t tt -S "$1" -E "$1" | perl -CS -ne '
        chomp;
        my %acs = ("a" => "\x{2592}", "l" => "\x{250C}", "k" => "\x{2510}", "m" => "\x{2514}",
                   "j" => "\x{2518}", "q" => "\x{2500}", "x" => "\x{2502}", "t" => "\x{251C}",
                   "u" => "\x{2524}", "w" => "\x{252C}", "v" => "\x{2534}", "n" => "\x{253C}",
                   "0" => "\x{2588}", "f" => "\x{B0}", "g" => "\x{B1}", "~" => "\x{B7}",
                   "`" => "\x{25C6}", "y" => "\x{2264}", "z" => "\x{2265}", "{" => "\x{3C0}",
                   "}" => "\x{A3}", "," => "\x{2190}", "+" => "\x{2192}", "-" => "\x{2191}",
                   "." => "\x{2193}", "h" => "\x{2591}");
        my ($line, $out) = (0, "");
        while (length) {
            if (s/^\e[()]([0-9A-Za-z])//) { $line = $1 eq "0" }
            elsif (s/^\e\[[0-9;?]*[A-Za-z]//) { }
            elsif (s/^\x0e//) { $line = 1 }
            elsif (s/^\x0f//) { $line = 0 }
            else { s/^(.)//s; $out .= ($line && exists $acs{$1}) ? $acs{$1} : $1 }
        }
        print "$out\n";'
}

tt_attr() {
    local -a all
    read -r -a all <<<"$(tt_attrs "$1")"
    local n=${3:-1}
    printf '%s' "${all[*]:$2:$n}"
}

tt_cursor() {
    tmux_ display-message -p -t tt \
        '#{?cursor_flag,visible,hidden} #{cursor_y} #{cursor_x}'
}
tt_alternate() { tmux_ display-message -p -t tt '#{alternate_on}'; }

tt_show_screen() {
    echo '--- screen ---' >&2
    tt_screen >&2
    echo '--------------' >&2
}

# Polls CONDITION-COMMAND every 50 ms up to SECONDS.
tt_poll() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    while :; do
        "$@" && return 0
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.05
    done
}

tt_has_text() { tt_screen | grep -qF -- "$1"; }
tt_lacks_text() { ! tt_has_text "$1"; }
tt_row_has() { tt_row "$1" | grep -qF -- "$2"; }
tt_exited() { [ -s "$TT_STATUS_FILE" ]; }

tt_wait_text() {
    tt_poll "${2:-$TT_TIMEOUT}" tt_has_text "$1" && return 0
    echo "timed out waiting for: $1" >&2
    tt_show_screen
    return 1
}
tt_wait_row() {
    tt_poll "${3:-$TT_TIMEOUT}" tt_row_has "$1" "$2" && return 0
    echo "timed out waiting for row $1 to show: $2" >&2
    tt_show_screen
    return 1
}
tt_wait_gone() {
    tt_poll "${2:-$TT_TIMEOUT}" tt_lacks_text "$1" && return 0
    echo "timed out waiting for this to go: $1" >&2
    tt_show_screen
    return 1
}
tt_wait_exit() {
    if tt_poll "${1:-$TT_TIMEOUT}" tt_exited; then
        TT_STATUS=$(cat "$TT_STATUS_FILE")
        return 0
    fi
    echo 'timed out waiting for the program to end' >&2
    tt_show_screen
    return 1
}

tt_stty_kept() {
    [ -s "$TT_STTY_BEFORE" ] && cmp -s "$TT_STTY_BEFORE" "$TT_STTY_AFTER"
}

tt_keys() {
    tmux_ send-keys -t tt "$@"
    sleep 0.05
}
tt_type() {
    tmux_ send-keys -t tt -l -- "$1"
    sleep 0.05
}
tt_esc() {
    sleep 0.1
    tmux_ send-keys -t tt Escape
    sleep 0.3
}

tt_expect() {
    if [ "$2" == "$3" ]; then
        echo "ok: $1"
    else
        TT_FAILURES=$((TT_FAILURES + 1))
        printf 'FAIL: %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$3" "$2"
    fi
}
tt_expect_match() {
    if [[ $2 =~ $3 ]]; then
        echo "ok: $1"
    else
        TT_FAILURES=$((TT_FAILURES + 1))
        printf 'FAIL: %s\n  expected to match: [%s]\n  actual: [%s]\n' "$1" "$3" "$2"
    fi
}
tt_fail() {
    TT_FAILURES=$((TT_FAILURES + 1))
    echo "FAIL: $1${2:+: $2}"
}
tt_fail_now() {
    tt_fail "$1"
    tt_show_screen
    exit 1
}
tt_finish() {
    if [ "$TT_FAILURES" -eq 0 ]; then
        echo 'all passed'
        exit 0
    fi
    echo "$TT_FAILURES failed"
    exit 1
}

# The runs a test's commands recorded, one line each in TT_DIR/ran.
tt_ran() { [ -f "$TT_DIR/ran" ] && tr '\n' ' ' <"$TT_DIR/ran" | sed 's/ $//'; }
tt_ran_lines() { [ -f "$TT_DIR/ran" ] && wc -l <"$TT_DIR/ran" || echo 0; }
tt_ran_count_is() { [ "$(tt_ran_lines)" -eq "$1" ]; }
# Waits until COUNT runs are recorded; else fails with MESSAGE.
tt_wait_runs() {
    tt_poll "${2:-$TT_TIMEOUT}" tt_ran_count_is "$1" && return 0
    tt_fail "$3" "ran: $(tt_ran)"
    return 1
}
# Waits until the live clock (row 5) shows TIME.
tt_wait_clock() { tt_wait_row 5 "$1" "${2:-$TT_TIMEOUT}" || tt_fail "the clock did not reach $1"; }
