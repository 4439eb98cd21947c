#!/usr/bin/env bash
# Every include of the product points to its own floor or below, only
# platform/posix includes headers of the system (every <name.h>), and only
# its curses header includes the terminal library's.
set -u
cd "$(dirname "$0")/../.."

floor() {
    case $1 in
    platform) echo 0 ;;
    foundation) echo 1 ;;
    script | logbook) echo 2 ;;
    screen) echo 3 ;;
    scheduler) echo 4 ;;
    app) echo 5 ;;
    *) echo 99 ;;
    esac
}

failures=0
for dir in platform foundation script logbook screen scheduler app; do
    own=$(floor "$dir")
    while IFS=: read -r file line text; do
        target=$(sed -n 's/^#include "\([^/"]*\)\/.*/\1/p' <<<"$text")
        if [ -n "$target" ]; then
            [ "$(floor "$target")" -le "$own" ] && continue
            echo "$file:$line includes a higher floor: $text"
            failures=$((failures + 1))
        elif [[ $text =~ \<[^\>]*\.h\> ]] && [[ $file != platform/posix/* ]]; then
            echo "$file:$line includes a system header outside platform/posix: $text"
            failures=$((failures + 1))
        fi
    done < <(grep -rn --include='*.h' --include='*.cpp' '^#include' "$dir")
done
curses_header=platform/posix/curses_api.h
while IFS=: read -r file line text; do
    [ "$file" = "$curses_header" ] && continue
    echo "$file:$line includes the terminal library past $curses_header: $text"
    failures=$((failures + 1))
done < <(grep -rnE --include='*.h' --include='*.cpp' \
    '^#[[:space:]]*include[[:space:]]*[<"](n?curses(w)?/)?(n?curses|term|ncursesw?/curses)\.h[>"]' \
    platform foundation script logbook screen scheduler app tests bench fuzz 2>/dev/null)
[ "$failures" -eq 0 ] && echo 'every include points to its own floor or below'
[ "$failures" -eq 0 ]
