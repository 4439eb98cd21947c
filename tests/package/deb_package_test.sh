#!/usr/bin/env bash
# The Debian package as `cpack -G DEB` makes it from a build folder of its
# own (prefix /usr, no tests, no benchmarks): its files, its fields and
# dependencies, what lintian says of it, the unpacked program, and the
# console unit as systemd reads it.
#   bash deb_package_test.sh SOURCE_DIR
set -u

source_dir=$(realpath "${1:-.}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
fatal() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps lintian file gzip; do
    command -v "$tool" >/dev/null || fatal "$tool is missing (bash .ci/install)"
done

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build=$dir/build
cmake -S "$source_dir" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr -DQVTAKT_TESTS=OFF \
    -DQVTAKT_BENCH=OFF "${launcher[@]}" >"$dir/configure.log" 2>&1 ||
    fatal "configure: $(tail -20 "$dir/configure.log")"
cmake --build "$build" -j2 >"$dir/build.log" 2>&1 || fatal "build: $(tail -20 "$dir/build.log")"
(cd "$build" && cpack -G DEB) >"$dir/cpack.log" 2>&1 || fatal "cpack: $(tail -20 "$dir/cpack.log")"

version=$(sed -n 's/^project(qvtakt VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb=$build/qvtakt_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fatal "no $(basename "$deb"); cpack made: $(cd "$build" && ls ./*.deb 2>/dev/null)"

# The files, with their modes: nothing more, nothing less.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $1, $6 }' | sort >"$dir/files"
sort >"$dir/files.wanted" <<'LIST'
-rw-r--r-- /lib/systemd/system/qvtakt@.service
-rwxr-xr-x /usr/bin/qvtakt
-rw-r--r-- /usr/lib/sysusers.d/qvtakt.conf
-rw-r--r-- /usr/share/doc/qvtakt/README.md
-rw-r--r-- /usr/share/doc/qvtakt/changelog.gz
-rw-r--r-- /usr/share/doc/qvtakt/copyright
-rw-r--r-- /usr/share/doc/qvtakt/examples/QVTAKT.TKT
-rw-r--r-- /usr/share/man/man1/qvtakt.1.gz
-rw-r--r-- /usr/share/qvtakt/QVTAKT.TKT
LIST
diff -u "$dir/files.wanted" "$dir/files" >"$dir/files.diff" ||
    fail "file list differs: $(cat "$dir/files.diff")"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . &&
    fail "files not owned by root"

# The fields: the dependencies as dpkg-shlibdeps found them, with versions.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qvtakt ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
# Of the terminal library only the terminal's description is used (libtinfo).
for library in libc6 libtinfo6; do
    grep -Eq "(^|, )$library \(>= [0-9][^)]*\)" <<<"$depends" ||
        fail "Depends lacks $library with a version: $depends"
done
for name in Maintainer Section Priority Description; do
    [ -n "$(field "$name")" ] || fail "no $name field"
done
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description: $(field Description)"

# Compressed as Debian wants it: maximal, without the file's name or time.
extract=$dir/root
dpkg-deb -x "$deb" "$extract" || fatal "dpkg-deb -x failed"
for page in usr/share/man/man1/qvtakt.1.gz usr/share/doc/qvtakt/changelog.gz; do
    type=$(file -b "$extract/$page")
    case $type in
    *"max compression"*) ;;
    *) fail "$page is not compressed at most: $type" ;;
    esac
    case $type in
    *'was "'* | *"last modified"*) fail "$page keeps a name or a time: $type" ;;
    esac
done
gzip -dc "$extract/usr/share/man/man1/qvtakt.1.gz" | cmp -s - "$source_dir/docs/qvtakt.1" ||
    fail "the manual page is not docs/qvtakt.1"

# lintian: no error (as root it warns about itself on stderr only).
lintian "$deb" >"$dir/lintian" 2>"$dir/lintian.err"
grep '^E:' "$dir/lintian" && fail "lintian finds errors"
[ -s "$dir/lintian" ] && echo "lintian says:" && cat "$dir/lintian"

# The unpacked program runs, and both scripts it brings are good ones.
"$extract/usr/bin/qvtakt" '?' </dev/null >"$dir/help" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "qvtakt ? ended with $status"
grep -q '^Usage: qvtakt' "$dir/help" || fail "qvtakt ? printed: $(cat "$dir/help")"
for script in usr/share/qvtakt/QVTAKT.TKT usr/share/doc/qvtakt/examples/QVTAKT.TKT; do
    (cd "$(dirname "$extract/$script")" && "$extract/usr/bin/qvtakt" CHECK </dev/null \
        >"$dir/check" 2>&1) || fail "CHECK of $script: $(cat "$dir/check")"
done
# The installed documents speak of the installed program, not of the source tree.
for doc in usr/share/doc/qvtakt/README.md usr/share/doc/qvtakt/examples/QVTAKT.TKT; do
    grep -nE '\.\./build|build/qvtakt|\.ci/install|docs/qvtakt\.1' "$extract/$doc" &&
        fail "$doc speaks of the source tree"
done

# The maintainer scripts: all three, executable, good shell, the first
# script's checksum filled in.
mkdir "$dir/control"
dpkg-deb -e "$deb" "$dir/control" || fatal "dpkg-deb -e failed"
for script in postinst prerm postrm; do
    [ -x "$dir/control/$script" ] || fail "no executable $script"
    sh -n "$dir/control/$script" 2>"$dir/syntax" || fail "$script: $(cat "$dir/syntax")"
done
grep -n '@[A-Z_]*@' "$dir/control/postrm" && fail "postrm keeps a placeholder"

# What they do, each run as dpkg runs it, with the system's tools recorded
# by stand-ins on PATH: on a root of their own (DPKG_ROOT) for the files,
# and, where a mount namespace can be had, with systemd seen as running.
fake=$dir/fake-bin
mkdir "$fake"
for tool in systemctl deb-systemd-invoke deb-systemd-helper; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$dir/calls" >"$fake/$tool"
    chmod +x "$fake/$tool"
done
maintainer() { # SCRIPT ARGUMENTS...: with systemd running, where it can be shown so
    local script=$1
    shift
    : >"$dir/calls"
    if [ "$namespaces" = yes ]; then
        unshare -m sh -c 'mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system &&
            PATH="$0:$PATH" exec sh "$@"' "$fake" "$dir/control/$script" "$@"
    else
        PATH="$fake:$PATH" sh "$dir/control/$script" "$@"
    fi
}
calls() { tr '\n' '|' <"$dir/calls"; }
namespaces=no
[ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null && namespaces=yes
if [ "$namespaces" = yes ]; then
    maintainer prerm remove || fail "prerm remove failed"
    [ "$(calls)" = "deb-systemd-invoke stop qvtakt@*.service|" ] ||
        fail "prerm remove: $(calls)"
    maintainer prerm upgrade 1.0 || fail "prerm upgrade failed"
    [ "$(calls)" = "" ] || fail "prerm upgrade stops: $(calls)"
    maintainer postrm remove || fail "postrm remove failed"
    [ "$(calls)" = "systemctl --system daemon-reload|" ] || fail "postrm remove: $(calls)"
else
    echo "no mount namespace here: the calls with systemd running were not checked"
fi

# A purge on a root of its own: every instance's enablement link and the
# first script where it is the shipped copy go; an edited script, the log
# book, the administrator's drop-in and other units' links stay.
root=$dir/purged
units=$root/etc/systemd/system
mkdir -p "$units/multi-user.target.wants" "$units/getty.target.wants" \
    "$units/qvtakt@tty8.service.d" "$root/var/lib/qvtakt"
ln -s /lib/systemd/system/qvtakt@.service "$units/multi-user.target.wants/qvtakt@tty8.service"
ln -s /lib/systemd/system/qvtakt@.service "$units/multi-user.target.wants/qvtakt@tty9.service"
ln -s /lib/systemd/system/getty@.service "$units/getty.target.wants/getty@tty1.service"
echo '[Service]' >"$units/qvtakt@tty8.service.d/local.conf"
cp "$extract/usr/share/qvtakt/QVTAKT.TKT" "$root/var/lib/qvtakt/QVTAKT.TKT"
purge() {
    DPKG_ROOT=$root maintainer postrm remove || fail "postrm remove failed"
    [ -e "$root/var/lib/qvtakt/QVTAKT.TKT" ] || fail "remove took the first script"
    DPKG_ROOT=$root maintainer postrm purge || fail "postrm purge failed"
}
DPKG_ROOT=$root maintainer postrm remove || fail "postrm remove failed"
[ -L "$units/multi-user.target.wants/qvtakt@tty8.service" ] || fail "remove took the links"
purge
[ ! -e "$root/var/lib/qvtakt" ] || fail "purge: the folder with the shipped script stays: $(ls -A "$root/var/lib/qvtakt")"
[ -z "$(ls -A "$units/multi-user.target.wants")" ] ||
    fail "purge: enablement links stay: $(ls "$units/multi-user.target.wants")"
[ -L "$units/getty.target.wants/getty@tty1.service" ] || fail "purge took another unit's link"
[ -f "$units/qvtakt@tty8.service.d/local.conf" ] || fail "purge took the administrator's drop-in"
grep -q "deb-systemd-helper purge qvtakt@.service" "$dir/calls" || fail "purge: $(calls)"
mkdir -p "$root/var/lib/qvtakt"
{ cat "$extract/usr/share/qvtakt/QVTAKT.TKT"; echo '7:00,edited.sh'; } >"$root/var/lib/qvtakt/QVTAKT.TKT"
purge
[ -f "$root/var/lib/qvtakt/QVTAKT.TKT" ] || fail "purge took an edited script"
rm "$root/var/lib/qvtakt/QVTAKT.TKT"
cp "$extract/usr/share/qvtakt/QVTAKT.TKT" "$root/var/lib/qvtakt/QVTAKT.TKT"
printf 'a run\r\n' >"$root/var/lib/qvtakt/QVTAKT.LOG"
purge
[ ! -e "$root/var/lib/qvtakt/QVTAKT.TKT" ] && [ -f "$root/var/lib/qvtakt/QVTAKT.LOG" ] ||
    fail "purge beside a log book: $(ls -A "$root/var/lib/qvtakt")"

# The unit follows getty@ where a console asks for it, and says how a stop
# treats a running command.
unit=$extract/lib/systemd/system/qvtakt@.service
for line in TTYVTDisallocate=yes ConditionPathExists=/dev/tty0 KillMode=control-group; do
    grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
for after in getty-pre.target rc-local.service systemd-user-sessions.service; do
    grep -E '^After=' "$unit" | tr ' =' '\n\n' | grep -qx "$after" || fail "the unit is not After=$after"
done

# The unit as systemd reads it, when this system has systemd-analyze: an
# instance of the template, its program the unpacked one, its manual page
# the packaged one. Verify reports what it ignores without failing, so any
# message counts.
if command -v systemd-analyze >/dev/null; then
    mkdir "$dir/units"
    sed "s|/usr/bin/qvtakt|$extract/usr/bin/qvtakt|" "$extract/lib/systemd/system/qvtakt@.service" \
        >"$dir/units/qvtakt@tty8.service"
    MANPATH=$extract/usr/share/man systemd-analyze verify "$dir/units/qvtakt@tty8.service" \
        >"$dir/verify" 2>&1
    status=$?
    [ "$status" -eq 0 ] && [ ! -s "$dir/verify" ] ||
        fail "systemd-analyze verify ($status): $(cat "$dir/verify")"
else
    echo "systemd-analyze is not installed: the unit was not verified"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "package test passed: $(basename "$deb")"
