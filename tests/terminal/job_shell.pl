# A shell's job control in small, for the terminal tests: runs the command
# as a job of its own in the terminal's foreground, and when the job stops,
# takes the terminal back, says so in the file job-stopped and waits for
# job-fg before it gives the terminal back and continues the job.
use POSIX ();
my $pid = fork // die;
if (!$pid) { POSIX::setpgid(0, 0); exec @ARGV or exit 127 }
POSIX::setpgid($pid, $pid);
$SIG{TTOU} = 'IGNORE';
POSIX::tcsetpgrp(0, $pid);
my $status;
for (;;) {
    waitpid($pid, POSIX::WUNTRACED) == $pid or die;
    $status = $?;
    # $? tells a stop from nothing; the native status does.
    last unless POSIX::WIFSTOPPED(${^CHILD_ERROR_NATIVE});
    POSIX::tcsetpgrp(0, POSIX::getpgrp());
    open my $f, '>', 'job-stopped' or die;
    close $f;
    select undef, undef, undef, 0.05 until -e 'job-fg';
    unlink 'job-fg', 'job-stopped';
    POSIX::tcsetpgrp(0, $pid);
    kill 'CONT', -$pid;
}
POSIX::tcsetpgrp(0, POSIX::getpgrp());
exit($status & 127 ? 128 + ($status & 127) : $status >> 8);
