#!/usr/bin/env bash
# Every include of the product points to its own floor or below, and only
# platform/posix includes headers of the system (every <name.h>).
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
[ "$failures" -eq 0 ] && echo 'every include points to its own floor or below'
[ "$failures" -eq 0 ]
