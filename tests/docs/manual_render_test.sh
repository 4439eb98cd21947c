# The manual page renders without a warning from groff, both as the
# typesetter sees it and as man shows it in a UTF-8 locale.
#   bash manual_render_test.sh PAGE
set -u
page=$1
command -v groff >/dev/null || {
    echo "FAIL: groff is missing (bash .ci/install)" >&2
    exit 1
}
failures=0
# Not -Tascii: the program's own texts, quoted in the page, hold umlauts.
for device in ps utf8; do
    messages=$(groff -man -ww -z -T"$device" "$page" 2>&1)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$messages" ]; then
        echo "FAIL: groff -man -ww -z -T$device (status $status):"
        echo "$messages"
        failures=$((failures + 1))
    else
        echo "ok: -T$device"
    fi
done
[ "$failures" -eq 0 ]
