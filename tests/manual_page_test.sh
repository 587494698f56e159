#!/bin/sh
# The manual page must format without a single warning of groff, and with the program given,
# document every long option that the help of a command lists.
#   manual_page_test.sh GROFF MANUAL_PAGE [VELT]
warnings=$("$1" -man -t -k -ww -z "$2" 2>&1) || { printf '%s\n' "$warnings"; exit 1; }
[ -z "$warnings" ] || { printf '%s\n' "$warnings"; exit 1; }
[ -n "$3" ] || exit 0
missing=""
for command in design analyse cascade step minloss; do
    for option in $("$3" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        # The page writes a long option as \-\-name (a hyphen within as \-).
        escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
        grep -q -- "$escaped" "$2" || missing="$missing $command:$option"
    done
done
[ -z "$missing" ] || { echo "options of the help not in the manual page:$missing"; exit 1; }
