# The check run of the real program: no terminal on any stream, the messages
# on standard error, the tasks on standard output, the status; the script
# file and the directory unchanged and no log book written.
source "$(dirname "$0")/lib.sh" "$@"

# Runs qvtakt in TT_DIR with the arguments, every stream a file.
check() {
    (cd "$TT_DIR" && "$TT_BIN" "$@" </dev/null >"$TT_DIR/.out" 2>"$TT_DIR/.err")
    CHECK_STATUS=$?
}

tt_write_crlf QVTAKT.TKT <<'TKT'
; the day's tasks
18:00,echo evening>>ran
7:30,backup.sh
7:30,archive.sh ; the clock starts only the first
23:00,LOGOFF
TKT
check -check LQV.LOG
tt_expect 'good script: status' "$CHECK_STATUS" 0
tt_expect 'good script: standard error' "$(cat "$TT_DIR/.err")" ''
tt_expect 'good script: the tasks in order' "$(cat "$TT_DIR/.out")" \
    "07:30:00 archive.sh
07:30:00 backup.sh  (same minute as the line above: runs only by Enter)
18:00:00 echo evening>>ran
23:00:00 LOGOFF  (ends the scheduler)"
[ -e "$TT_DIR/QV.LOG" ] && tt_fail 'good script: a log book was written'
[ -e "$TT_DIR/ran" ] && tt_fail 'good script: a command ran'

tt_write night.tkt <<'TKT'
; faulty lines, each reported
12:00 ,DIR
9:00,good.sh
12:00
8:00,this-command-is-far-longer-than-35-chars
TKT
check /CHECK /Fnight
tt_expect 'faulty script: status' "$CHECK_STATUS" 1
tt_expect 'faulty script: every message' "$(cat "$TT_DIR/.err")" \
    "wrong time format in line 2
no command specified for time in line 4
Line 5 to long. Use batch file, please ..."
tt_expect 'faulty script: the good task' "$(cat "$TT_DIR/.out")" '09:00:00 good.sh'

# In the locale's encoding: a script in code page 437 prints as UTF-8 in a
# UTF-8 locale, in the locale's character set elsewhere ("?" for what it
# lacks), and so does a script in UTF-8.
printf '7:30,echo K\x84se\r\n' >"$TT_DIR/k.tkt"
printf '7:30,echo K\xc3\xa4se \xe2\x82\xac\r\n' >"$TT_DIR/u.tkt"
LC_ALL=C.UTF-8 check CHECK Fk
tt_expect 'code page 437 in UTF-8: the task' "$(cat "$TT_DIR/.out")" '07:30:00 echo Käse'
LC_ALL=C check CHECK Fk
tt_expect 'code page 437 in C: the task' "$(cat "$TT_DIR/.out")" '07:30:00 echo K?se'
bytes_of() { od -An -tx1 "$1" | tr -s ' \n' ' '; }
locales=$TT_DIR/.locales
if mkdir "$locales" && localedef -i de_DE -f ISO-8859-1 "$locales/de_DE.ISO-8859-1" 2>/dev/null; then
    for script in k u; do
        LOCPATH=$locales LC_ALL=de_DE.ISO-8859-1 check CHECK "F$script"
        tt_expect "Latin-1, $script.tkt: status" "$CHECK_STATUS" 0
        tt_expect "Latin-1, $script.tkt: the task in Latin-1" "$(bytes_of "$TT_DIR/.out")" \
            "$(printf '07:30:00 echo K\xe4se%s\n' "$([ $script = u ] && echo ' ?')" >"$TT_DIR/.want" &&
                bytes_of "$TT_DIR/.want")"
        LOCPATH=$locales LC_ALL=de_DE.ISO-8859-1 check PLAN1 "F$script"
        cut -d' ' -f4- "$TT_DIR/.out" >"$TT_DIR/.plan"
        tt_expect "Latin-1, $script.tkt: PLAN's command in Latin-1" "$(bytes_of "$TT_DIR/.plan")" \
            "$(printf 'echo K\xe4se%s\n' "$([ $script = u ] && echo ' ?')" >"$TT_DIR/.want" &&
                bytes_of "$TT_DIR/.want")"
    done
else
    echo 'note: no Latin-1 locale could be made here (localedef, locales); not checked'
fi

rm -f "$TT_DIR/QVTAKT.TKT"
check CHECK
tt_expect 'missing script: status' "$CHECK_STATUS" 1
tt_expect 'missing script: message' "$(cat "$TT_DIR/.err")" "Can't open QVTAKT.TKT."
tt_expect 'missing script: no tasks' "$(cat "$TT_DIR/.out")" ''

check H
tt_expect_match 'help names the check run' "$(cat "$TT_DIR/.out")" 'CHECK +only check the script'
tt_finish
