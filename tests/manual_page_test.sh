#!/bin/sh
# The manual page must format without a single warning of groff.
#   manual_page_test.sh GROFF MANUAL_PAGE
warnings=$("$1" -man -t -k -ww -z "$2" 2>&1) || { printf '%s\n' "$warnings"; exit 1; }
[ -z "$warnings" ] || { printf '%s\n' "$warnings"; exit 1; }
