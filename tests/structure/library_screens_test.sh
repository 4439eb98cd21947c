#!/usr/bin/env bash
# One record of what the terminal shows: ours. No source of the tree touches
# the terminal library's own screens (curscr, newscr), whose keeping in step
# by hand is what a second writer of the screen would need.
set -u
cd "$(dirname "$0")/../.."
self=tests/structure/$(basename "$0")

found=$(find . \( -path ./.git -o -path './build*' -o -name 'build-*' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \
    -o -name '*.sh' -o -name 'CMakeLists.txt' -o -name '*.cmake' \) -print |
    sed 's|^\./||' | grep -vxF "$self" | xargs -r grep -nwE 'curscr|newscr')
if [ -n "$found" ]; then
    echo "the terminal library's screens used:"
    echo "$found"
    exit 1
fi
echo "no use of the terminal library's screens"
