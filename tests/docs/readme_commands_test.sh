# The command lines a README shows, run as a reader would type them: every
# line of its code blocks that starts with `qvtakt`, by bash, with `qvtakt`
# on PATH, in a folder that holds the example script and nothing else.
#   bash readme_commands_test.sh QVTAKT EXAMPLE_SCRIPT README...
# Each line runs first without a terminal and must end with status 0. A line
# that ends with status 1 and the answer that it needs a terminal starts the
# scheduler: it runs again in tmux (80 x 25, a fixed clock), where its screen
# must come up and Esc must end it with status 0. Lines that do not start
# with `qvtakt` (set-up, builds) are not run here, and of a line that goes on
# past the qvtakt command (`qvtakt EXPORTCRON | crontab -`, `... && systemctl
# ...`) only the qvtakt command with its redirections runs: what follows would
# change the machine the test runs on.
source "$(dirname "$0")/../terminal/lib.sh" "$1"
example=$2
shift 2

bin=$TT_DIR/.bin
mkdir -p "$bin" "$TT_DIR/.home" "$TT_DIR/.state"
ln -s "$TT_BIN" "$bin/qvtakt"
# What the program keeps outside its folder goes into the test's folder.
environment=(PATH="$bin:$PATH" HOME="$TT_DIR/.home" XDG_STATE_HOME="$TT_DIR/.state")

# The lines of fenced and indented code blocks that start with qvtakt, each
# cut at its first control operator (| & ;) outside quotes.
command_lines() {
    perl -ne '
        if (/^\s*```/) { $fenced = !$fenced; next }
        my $code = $fenced ? $_ : (/^(?: {4}|\t)(.*)/ ? $1 : undef);
        next unless defined $code && $code =~ /^\s*(qvtakt(?:\s.*)?)$/;
        my ($line, $quote, $out) = ($1, "", "");
        my @c = split //, $line;
        for my $i (0 .. $#c) {
            my $c = $c[$i];
            if ($quote) { $quote = "" if $c eq $quote }
            elsif ($c eq "\x27" || $c eq "\"") { $quote = $c }
            elsif ($c eq "&" && ($out =~ /[<>]$/ || ($c[$i + 1] // "") eq ">")) { }
            elsif ($c =~ /[|&;]/) { last }
            $out .= $c;
        }
        $out =~ s/\s+$//;
        print "$out\n"' "$1"
}

# A fresh folder for each line: the example script only.
fresh_folder() {
    find "$TT_DIR" -mindepth 1 -maxdepth 1 ! -name '.*' -exec rm -rf {} +
    cp "$example" "$TT_DIR/QVTAKT.TKT"
}

run_on_screen() {
    local line=$1
    tt_start_cmd -- env -u STATE_DIRECTORY "${environment[@]}" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        FAKETIME_DONT_RESET=1 faketime -f '@2027-01-04 09:00:00' bash -c "$line"
    if ! tt_poll "$TT_TIMEOUT" tt_has_text 'QV TAKT Version'; then
        if tt_exited; then
            tt_fail "$line" "ended with $(cat "$TT_STATUS_FILE") before its screen came"
        else
            tt_fail "$line" 'no screen'
        fi
        tt_show_screen
        return
    fi
    tt_esc
    if tt_wait_exit; then
        tt_expect "$line (on a terminal, ended by Esc)" "$TT_STATUS" 0
    else
        tt_fail "$line" 'Esc did not end it'
    fi
    tt_stop
}

for readme in "$@"; do
    mapfile -t lines < <(command_lines "$readme")
    [ ${#lines[@]} -gt 0 ] || tt_fail "$readme" 'no command line starting with qvtakt found'
    for line in "${lines[@]}"; do
        fresh_folder
        (cd "$TT_DIR" && env -u STATE_DIRECTORY "${environment[@]}" bash -c "$line") \
            </dev/null >"$TT_DIR/.out" 2>"$TT_DIR/.err"
        status=$?
        if [ "$status" -eq 1 ] && grep -q 'must be a terminal' "$TT_DIR/.err"; then
            fresh_folder
            run_on_screen "$line"
        elif [ "$status" -eq 0 ]; then
            echo "ok: $line (status 0 without a terminal)"
        else
            tt_fail "$line" "status $status without a terminal: $(head -5 "$TT_DIR/.err")"
        fi
    done
done
tt_finish
